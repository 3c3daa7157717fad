#include "features/stream/domain/music_queue_panel_source.h"

#include "moc_music_queue_panel_source.cpp"

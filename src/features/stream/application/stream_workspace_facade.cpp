#include "features/stream/application/stream_workspace_facade.h"

#include "moc_stream_workspace_facade.cpp"

#pragma once

#include <QColor>
#include <QRect>

class LumoraThemeScope;
class QPainter;

// Fills a part of the status footer (the moderators pill, the AI summary
// pill). Under the separated look each part sits in a rounded workspace
// panel whose clip is a 1-bit mask: the part draws its own rounded,
// anti-aliased surface inside the panel's border, so the panel's smooth
// edge shows instead of the mask's stairs. Under the flat look it fills the
// whole rect.
void paintStreamFooterPartSurface(QPainter &painter, const QRect &rect, const LumoraThemeScope &theme,
                                  const QColor &color);

#pragma once

#include <QString>

// Counts in the ranking panels: below 10000 as they are; from 10000 on in
// thousands with "K", whole when the count is a multiple of 1000, else with
// one decimal ("12.3K").
QString streamCountText(qint64 count);

#pragma once

// The width rules of the stream workspace (logical pixels). Pure.
struct StreamPanelLayout {
    static constexpr double sideThreshold = 760;
    static constexpr double chatMinimum = 500;
    static constexpr double divider = 8;
    static constexpr double sideMinimum = 248;
    static constexpr double sideMaximum = 720;
    static constexpr double storeThreshold = 0.1;
    static constexpr double minimumWorkspace = 760;

    struct Needs {
        bool importantSplitShown = false;
        bool rankingsColumnVisible = false;
        bool musicPanelEnabled = false;
        bool notesPanelEnabled = false;
        bool liveColumnVisible = false;
        double importantWidth = 0;
        double liveColumnWidth = 0;
        double musicWidth = 0;
        double notesWidth = 0;
        double rankingsWidth = 0;
    };

    // The width the workspace body needs for everything enabled (the music
    // and notes panels count when enabled, not only when shown); at least
    // 760 once any side element is enabled.
    static double minimumWorkspaceWidth(const Needs &needs);
    // The width clamped to 248..M, M being the maximum clamped to 248..720.
    static double clampSidePanelWidth(double width, double maximum);
};

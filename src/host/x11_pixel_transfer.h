#pragma once

// How the program's windows hand their pixels to an X server.
//
// Qt's X11 backing store shares each frame's pixels with the server through
// shared memory. Before it paints over pixels the server may not have read
// yet, it waits for the server: a round trip. Flowing chat slides the list
// and paints a strip at its foot in every frame, over the pixels of the
// frame before, so nearly every frame waited. Sent over the connection
// instead, the pixels cost the program about a fifth less CPU while chat
// flows at 10 messages a second; a repaint of the whole window costs a
// little more. At 60 frames a second, chat flowing at 200 messages a
// second, the two ways stayed within the spread of repeated runs of each
// other (27 to 29 % of a core on a virtual display). Where the web views
// draw with OpenGL (a graphics processor), a window that has shown one
// composes its frames with OpenGL from then on and hands them over through
// the GL driver, whatever this choice. Other displays (Wayland, offscreen)
// are not concerned.
//
// The choice is made through Qt's environment, which the application reads
// when it connects to the display; a choice already in the environment
// (the user's) stands.
class X11PixelTransfer final {
public:
    // Before the application exists: pixels go over the connection.
    X11PixelTransfer();
    ~X11PixelTransfer();
    X11PixelTransfer(const X11PixelTransfer &) = delete;
    X11PixelTransfer &operator=(const X11PixelTransfer &) = delete;

    // Once the application is connected: programs started from this one
    // (a browser, a helper) get the environment the user gave.
    void restoreEnvironment();

    // The choice came from here, not from the environment.
    bool chose() const { return _chose; }

private:
    bool _chose = false;
};

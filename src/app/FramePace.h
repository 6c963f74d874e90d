#pragma once
// Steps of work that change what the window shows, one per frame: each runs once the window has
// put a frame on screen after it was asked for, so that the frame that draws one step is never
// held up by the next. Under a software renderer a frame costs tens of milliseconds, and the
// window's thread waits for the one being drawn before it can hand over the next.

#include "spacemap/ui/ScanStore.h"

class QQuickWindow;

namespace moravik {

// Runs each step after the window's next frame is on screen, or after kFrameWaitMs when no frame
// comes (the window hidden, or nothing changed); with no window left, after that wait too.
inline constexpr int kFrameWaitMs = 100;
ScanStore::NextTurn afterTheNextFrame(QQuickWindow *window);

} // namespace moravik

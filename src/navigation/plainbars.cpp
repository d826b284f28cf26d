// The scroll bars set as first written, every value with a redraw at every paint: what the bars
// that are drawn only on a change are held to. Compiled into the checked build only.
#include "window/viewstate.h"

bool plainScrollBars = false;

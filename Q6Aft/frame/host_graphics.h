// The host's line drawing as the module sees it. The meaning of the first
// three, the sixth and the ninth argument belongs to the host's graphics.
#pragma once

// Draws from (x1, y1) to (x2, y2); pattern -1 is solid, 0xCCCC dashed.
void P_graf_line(short a1, short a2, short a3, short x1, short y1, short a6, short x2, short y2, short pen,
                 short pattern);

#pragma once
// Start of a frame for the button bookkeeping: the rectangles of the buttons drawn in the frame
// that just ended become the ones text_at avoids, and a new list begins.
void buttons_new_frame();

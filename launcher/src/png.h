#pragma once
// PNG writer for the window's screenshots: 8-bit RGBA, no filtering, and the zlib stream made of
// "stored" deflate blocks, so it needs no compression library and the same pixels always give the
// same bytes.

// Writes `height` rows of `width` RGBA pixels (bytes R, G, B, A) to the file `path`, each row
// starting `pitch` bytes after the previous one; only the first width*4 bytes of a row are used.
// Width and height must be at least 1. Gives 0 on success, -1 when memory, the file or a write
// fails (a half-written file is left as it is).
int png_write_rgba(const char* path, const unsigned char* pixels, int width, int height, int pitch);

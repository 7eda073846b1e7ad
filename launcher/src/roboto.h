#pragma once
// The window's one font, Roboto Medium (TrueType), compiled into the program at build time.
// The font atlas reads it in place and never takes ownership of it.
extern const unsigned char kRoboto[];
extern const unsigned int kRobotoSize;

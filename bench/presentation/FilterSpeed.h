#pragma once

// The editor filters on a 24-megapixel picture held in memory, each against libvips or
// ImageMagick (Magick++) doing the same work, or the closest they have (the table in
// FilterSpeed.cpp says which and why), all sides on the same number of threads. Where both
// draw the same picture it is checked before timing. The pass mark is ours at most the
// anchor's time (1.0x); Swirl keeps its target of at most 0.5x Magick's swirl.
// Every side works on the picture in memory and gives a new picture in memory: libvips
// computes its operation into memory (its cache off), ImageMagick works on its own image.

// threads: on every side; 0 for as many as the machine has. only: the rows whose label starts
// so (all rows without it).
int runFilterSpeed(int runs, int threads = 0, const char* only = nullptr);

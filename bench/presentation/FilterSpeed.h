#pragma once

// The editor filters on a 24-megapixel picture held in memory, each against the anchor its
// speed target names, all sides on the same number of threads:
//   Invert, Brightness, Contrast   at most 1x   vips invert
//   HueAdjust                      at most 2x   vips invert
//   BoxBlur, any amount            at most 1.5x vips gaussblur, sigma 5
//   warps, Sharpen, EmBoss, sketches, Toon, Bands  at most 0.5x ImageMagick's swirl 90
//                                              (convert -swirl 90, through Magick++)
// Every side works on the picture in memory and gives a new picture in memory: libvips
// computes its operation into memory (its cache off), ImageMagick swirls its own image.

// threads: on every side; 0 for as many as the machine has.
int runFilterSpeed(int runs, int threads = 0);

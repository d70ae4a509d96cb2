#pragma once

// What both runners read of a show: its slides (rows without any picture left out), its
// sounds, and a slide's picture at the window's size; the builder's preview takes a slide's
// picture by the same rule.

#include "platform/table/ClientDataSet.h"
#include "presentation/slideshow/RunnerCore.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace presentation::slideshow {

struct RunSlides {
    std::vector<ShowSlide> slides;
    std::vector<int> ids; // each slide's row ID
};

// Opens the slide table (already defined, read only) on file when the file exists, sorted and
// filtered to the show. A row whose picture is neither stored nor, with useImagePaths, on
// disk is left out. A missing file is a show without slides.
RunSlides openRunSlides(platform::TClientDataSet& table, const QString& file, const QString& show,
                        bool useImagePaths);
// Opens the sound table likewise and gives the show's sound paths, trimmed, in order.
QStringList openRunSounds(platform::TClientDataSet& table, const QString& file,
                          const QString& show);

// The picture of a slide, as the runners and the builder show it: its file when useImagePaths
// and the file is there and reads, decoded to fit fileBox; else the stored copy of the row
// with this ID (whatever the table's filter; the cursor stays), decoded to fit storedBox (an
// invalid box: full size). Null when neither reads.
QImage slidePicture(platform::TClientDataSet& table, const QString& path, int id,
                    bool useImagePaths, QSize fileBox, QSize storedBox);

// A slide's picture within box (fitted, or stretched with IgnoreAspectRatio): from its file
// when useImagePaths and the file is there, else its stored copy. Null when neither reads.
QImage runSlidePicture(platform::TClientDataSet& table, const ShowSlide& slide, int id,
                       bool useImagePaths, QSize box, Qt::AspectRatioMode mode);

} // namespace presentation::slideshow

#pragma once

#include <QByteArray>

namespace platform::media {

// Playing time in seconds of a Standard MIDI File, from its tempo changes and its last event;
// 0 when the bytes are no such file. The mixer cannot tell it.
double midiSeconds(const QByteArray& smf);

} // namespace platform::media

/*
 * Works out how long a Standard MIDI File plays by reading its events without playing them. Each
 * track is walked for its last tick and its tempo changes, which go into one map shared by all
 * tracks. Only then are ticks turned into seconds, since a tempo found in one track applies to the
 * others as well.
 */
#include "platform/media/MidiLength.h"

#include <algorithm>
#include <map>

namespace platform::media {

namespace {

// Bounded big-endian cursor. Reading past the end yields 0 and leaves at beyond end, so ok() turns
// false and callers can check once after several reads.
struct Reader {
    const QByteArray& b;
    qsizetype at;
    qsizetype end;
    bool ok() const { return at <= end; }
    quint32 byte() { return at < end ? quint8(b[at++]) : (at = end + 1, 0u); }
    quint32 be(int n)
    {
        quint32 v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | byte();
        return v;
    }
    // Seven bits per byte, high bit set on all but the last, four bytes at most: 0x81 0x48 gives 1
    // * 128 + 72 = 200.
    quint32 varLen()
    {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) {
            const quint32 c = byte();
            v = v << 7 | (c & 0x7f);
            if (!(c & 0x80))
                break;
        }
        return v;
    }
};

// Walks one track; records tempo changes by tick and returns the tick of its last event.
quint64 walkTrack(Reader r, std::map<quint64, quint32>& tempos)
{
    quint64 tick = 0;
    quint32 status = 0;
    while (r.at < r.end && r.ok()) {
        tick += r.varLen();
        quint32 c = r.byte();
        if (c < 0x80) { // running status: c is the first data byte
            // Step back so that the byte is counted again as data of the repeated status.
            --r.at;
            c = status;
        }
        if (c == 0xff) {
            const quint32 type = r.byte();
            const quint32 len = r.varLen();
            if (type == 0x51 && len == 3)
                tempos[tick] = r.be(3);
            else
                r.at += len;
            if (type == 0x2f)
                break;
        } else if (c == 0xf0 || c == 0xf7) {
            // The right side is evaluated first, so the length bytes are already passed when the
            // data is skipped.
            r.at += r.varLen();
        } else if (c >= 0x80) {
            status = c;
            const quint32 kind = c & 0xf0;
            r.at += (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
        } else {
            break; // data without a status: damaged track
        }
    }
    return tick;
}

} // namespace

double midiSeconds(const QByteArray& smf)
{
    Reader r{smf, 0, smf.size()};
    if (!smf.startsWith("MThd"))
        return 0;
    r.at = 4;
    const quint32 headerLength = r.be(4);
    r.be(2); // format
    const quint32 tracks = r.be(2);
    const quint32 division = r.be(2);
    if (!r.ok() || division == 0)
        return 0;
    // The stated header length is used, so a header longer than six bytes is skipped whole.
    r.at = 8 + qsizetype(headerLength);
    std::map<quint64, quint32> tempos;
    quint64 last = 0;
    for (quint32 t = 0; t < tracks && r.at + 8 <= smf.size(); ++t) {
        const bool track = smf.mid(r.at, 4) == "MTrk";
        r.at += 4;
        const quint32 length = r.be(4);
        const qsizetype end = std::min<qsizetype>(smf.size(), r.at + qsizetype(length));
        if (track)
            last = std::max(last, walkTrack(Reader{smf, r.at, end}, tempos));
        r.at = end;
    }
    if (division & 0x8000) { // SMPTE: frames per second times ticks per frame
        // The high byte is a negative frame rate: 0xE728 gives 256 - 231 = 25 frames of 40 ticks,
        // or 1000 ticks a second.
        const int fps = 256 - int(division >> 8);
        return double(last) / (fps * int(division & 0xff));
    }
    double seconds = 0;
    quint64 tick = 0;
    quint32 tempo = 500000; // microseconds per beat: 120 bpm
    // Adds up the stretches of constant tempo. With 480 ticks per beat, 960 ticks at 500000 last 1
    // s; 960 more at 250000 add 0.5 s.
    for (const auto& [at, value] : tempos) {
        if (at >= last)
            break;
        seconds += double(at - tick) * tempo / 1e6 / division;
        tick = at;
        tempo = value;
    }
    return seconds + double(last - tick) * tempo / 1e6 / division;
}

} // namespace platform::media

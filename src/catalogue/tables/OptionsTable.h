#pragma once

// The options table: one record of 43 fields whose positions are part of the file format.

#include "platform/table/ClientDataSet.h"

#include <QString>

namespace catalogue {

// Field positions, counted from 0.
namespace opt {
enum Pos : int {
    ID = 0,
    StyleName = 1,
    StartFolder = 2,
    Dwnldfldrloc = 3,
    TranEffSec = 4,
    IPUserName = 5,
    AutoFillToEM = 6,
    FrmEMailAddr = 7,
    ToEMailAddr1 = 8, /* … ToEMailAddr10 = 17 */
    availspothere = 18,
    WinLeft = 19,
    WinTop = 20,
    WinHeight = 21,
    WinWidth = 22,
    StrtTips = 23,
    DspIcons = 24,
    NumEMails = 25,
    FldrColor = 26,
    ImageColor = 27,
    TextColor = 28,
    VideoColor = 29,
    MusicColor = 30,
    SoundColor = 31,
    DatabaseColor = 32,
    LdImgfrFldr = 33,
    EncrptData = 34,
    DspEditonclk = 35,
    SavImgDisk = 36,
    AlbmContr = 37,
    VideoContr = 38,
    Muscontr = 39,
    Textcontr = 40,
    SLSContr = 41,
    LastUpDated = 42,
    Count = 43
};
} // namespace opt

void defineOptionsTable(platform::TClientDataSet& t);

// Colours are stored as non-negative 64-bit numbers.
inline qint64 storedColour(quint32 argb)
{
    return static_cast<qint64>(argb);
}

} // namespace catalogue

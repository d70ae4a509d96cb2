#pragma once

// Where the mail panel's boxes, text, attachment list and its buttons go for a panel size; the
// message grid keeps its height at the bottom.

namespace sharing::mail {

// The panel's fixed places.
struct MailPanelDesign {
    int labelLeft = 8;    // the labels and the attachment buttons
    int boxLeft = 160;    // the boxes, the text, the list and the grid
    int memoTop = 182;    // the text, below the four address and subject boxes
    int memoHeight = 150; // the text's height up to a panel 785 + this tall
    int gridHeight = 220; // the message grid
    int attachButtonHeight = 28;
};

struct MailPanelPlaces {
    int boxWidth = 0; // the four boxes, the text, the list and the grid
    int memoHeight = 0;
    int listTop = 0, listHeight = 0;
    int attachLabelTop = 0, attachButtonTop = 0, saveDeleteTop = 0;
    int gridTop = 0;
};

// The attachment list's height between the text above it and the grid below (never below 0).
int attachmentListHeight(int panelHeight, int memoTop, int memoHeight, int gridHeight);

MailPanelPlaces mailPanelPlaces(int panelWidth, int panelHeight, const MailPanelDesign& d = {});

} // namespace sharing::mail

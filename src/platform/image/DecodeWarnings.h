#pragma once

// The warnings Qt's picture readers log while they decode. A JPEG cut short or with damaged
// data still "reads" (the missing part grey); only these warnings tell.

#include <QString>

namespace platform::image {

// Collects, on the thread that made it and while it lives, what the picture readers log.
class DecodeWarnings {
public:
    DecodeWarnings();
    ~DecodeWarnings();
    DecodeWarnings(const DecodeWarnings&) = delete;
    DecodeWarnings& operator=(const DecodeWarnings&) = delete;

    // The first warning saying that part of the picture is missing or damaged; empty when none.
    const QString& damage() const { return damage_; }

private:
    friend struct WarningSink;
    void take(const QString& message);

    DecodeWarnings* outer_;
    QString damage_;
};

} // namespace platform::image

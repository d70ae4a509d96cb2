/*
 * Runs one encrypted connection as a small state machine that first proves a shared password and
 * then carries frames. A frame is a type byte, a four-byte big-endian length and a payload.
 * Pairing goes H, C, A, K between the connecting and accepting sides, and step_ tracks how far it
 * has come. Afterwards incoming data goes to a spool file piece by piece, while queued outgoing
 * streams are fed to the socket as it drains. closing_ is shared by the ways of ending a link:
 * once set, reading and pumping stop and later socket signals are ignored.
 */
#include "platform/tether/TetherLink.h"

#include "platform/tether/TetherPairing.h"

#include "platform/os/SignalByName.h"
#include "platform/os/Temporaries.h"

#include <QDataStream>
#include <QDir>
#include <QtEndian>

namespace platform::tether::detail {

namespace {

constexpr int kHeader = 5;
constexpr qint64 kMaxControl = 64 * 1024;
constexpr qint64 kMaxChunk = 1 << 20; // the largest data frame a peer may send
// What this side sends and reads at a time: buffers this small are reused while still in the
// cache, where megabyte ones were allocated, faulted in and copied afresh for every piece.
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kMaxOutstanding = 256 * 1024;
// Decrypted data waiting to be read; also what the socket takes from the network at a time.
// Unbounded, it grew to megabytes copied several times over on each arrival; at 256 KiB the
// TLS layer's buffers of that size were freed to the system and faulted in afresh on every
// arrival, now and then ten times slower when pages were scarce. 64 KiB stays on the heap.
constexpr qint64 kReadBuffer = 64 * 1024;
constexpr int kMaxName = 1024;

// Fixes the stream version, matched by the readers below, so that two sides built with different
// Qt releases lay out the fields alike.
QByteArray pack(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    write(s);
    return bytes;
}

} // namespace

Link::Link(QSslSocket* socket, Role role, LinkContext context, QByteArray expectedFingerprint,
           QObject* parent)
    : QObject(parent), socket_(socket), role_(role), ctx_(std::move(context)),
      expected_(std::move(expectedFingerprint))
{
    // The link becomes the socket's parent, so the socket is destroyed with it.
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadBuffer);
    pairingTimer_.setSingleShot(true);
    connect(&pairingTimer_, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("the pairing did not finish in time")); });
    // One timer spans the whole handshake and pairing, and pairing or closing stops it. The
    // settings are reached by pointer, so they must outlive the link.
    pairingTimer_.start(ctx_.settings->pairingTimeoutMs);
    using platform::os::connectByName;
    connectByName(socket_, "encrypted()", this, [this] { onEncrypted(); });
    connect(socket_, &QIODevice::readyRead, this, &Link::onReadyRead);
    connectByName(socket_, "disconnected()", this, [this] { onDisconnected(); });
    // After pairing a socket error counts as a lost link. Before it, a hang-up gets a reason that
    // depends on the pairing step, and other errors are passed on as the socket words them.
    connectByName(socket_, "errorOccurred(QAbstractSocket::SocketError)", this, [this] {
        if (paired_)
            onDisconnected();
        else if (socket_->error() == QAbstractSocket::RemoteHostClosedError)
            fail(closedBeforePairing());
        else
            fail(socket_->errorString());
    });
    // Each batch of bytes that leaves makes room for more, so this signal keeps a long stream
    // moving after queue() has returned.
    connectByName(socket_, "encryptedBytesWritten(qint64)", this, [this] { pump(); });
    // An accepted socket may have finished its handshake before this object existed. Its
    // encrypted() signal will not come again, so the step is run directly.
    if (socket_->isEncrypted())
        onEncrypted();
}

// Removes a half-received file without emitting a signal. A finished file is no longer held in
// inFile_ and stays.
Link::~Link()
{
    if (inFile_)
        inFile_->remove();
}

QByteArray Link::peerFingerprint() const
{
    return socket_->peerCertificate().digest(QCryptographicHash::Sha256);
}

void Link::fail(const QString& reason)
{
    if (closing_)
        return;
    // Set before abort(), which can emit disconnected() at once. onDisconnected() then returns
    // early instead of reporting the same end a second time.
    closing_ = true;
    pairingTimer_.stop();
    emit failed(this, reason);
    socket_->abort();
    dropReceive(reason); // a stream cut short leaves no file behind
    emit closed(this);
}

void Link::onDisconnected()
{
    if (closing_)
        return;
    closing_ = true;
    pairingTimer_.stop();
    if (!paired_)
        emit failed(this, closedBeforePairing());
    dropReceive(QStringLiteral("the link was lost"));
    // Streams still queued, including one partly sent, are each reported as not sent.
    for (const Out& o : out_)
        emit sent(o.name, false);
    out_.clear();
    emit closed(this);
}

QString Link::closedBeforePairing() const
{
    // Our answer went out and the other side hung up instead of confirming: it refused it.
    if (role_ == Role::Connecting && step_ == 2)
        return QStringLiteral("the other side refused the pairing password");
    return QStringLiteral("the other side closed the stream");
}

// The connecting side speaks first with its hello. The accepting side only makes the checks here
// and then waits for that frame.
void Link::onEncrypted()
{
    if (ctx_.pairingKey.isEmpty()) {
        fail(QStringLiteral("no pairing password is set"));
        return;
    }
    if (socket_->peerCertificate().isNull()) {
        fail(QStringLiteral("the other side shows no certificate"));
        return;
    }
    if (role_ == Role::Connecting) {
        // Compared before the hello goes out, so a peer with another certificate gets no frame
        // from here. An empty expected fingerprint skips the comparison.
        if (!expected_.isEmpty() && !sameBytes(peerFingerprint(), expected_)) {
            fail(QStringLiteral("the other side's certificate is not the one it announced"));
            return;
        }
        clientNonce_ = randomNonce();
        step_ = 1;
        sendFrame('H', pack([&](QDataStream& s) { s << ctx_.id << ctx_.text << clientNonce_; }));
    }
}

// A 20-byte profile payload gets the header 'P', 0, 0, 0, 20. pump() builds its data frames itself
// to keep header and data in one write.
void Link::sendFrame(char type, const QByteArray& payload)
{
    char header[kHeader];
    header[0] = type;
    qToBigEndian<quint32>(quint32(payload.size()), header + 1);
    socket_->write(header, kHeader);
    socket_->write(payload);
}

// Bytes arrive in arbitrary pieces, so the position within a frame is kept in buffer_ and
// dataLeft_ between calls. The loop takes as many frames as are available and returns when a read
// falls short, to continue at the next readyRead.
void Link::onReadyRead()
{
    // Checked on each pass because a handler called from the loop can close the link.
    while (!closing_) {
        if (dataLeft_ > 0) {
            // Inside a data frame: from the socket straight to the stream's file.
            if (inChunk_.isEmpty())
                inChunk_.resize(qsizetype(kChunk));
            const qint64 n = socket_->read(inChunk_.data(), std::min<qint64>(dataLeft_, kChunk));
            if (n <= 0)
                return;
            dataLeft_ -= n;
            handleData(inChunk_.constData(), n);
            continue;
        }
        if (buffer_.size() < kHeader) {
            buffer_ += socket_->read(kHeader - buffer_.size());
            if (buffer_.size() < kHeader)
                return;
        }
        const char type = buffer_.at(0);
        const qint64 size = qFromBigEndian<quint32>(buffer_.constData() + 1);
        // The limit is applied once the five header bytes are in, before any payload is buffered.
        // A control frame of 65536 bytes passes and one of 65537 ends the link.
        if (size > (type == 'D' ? kMaxChunk : kMaxControl)) {
            fail(QStringLiteral("a frame is too large"));
            return;
        }
        if (type == 'D') {
            if (!paired_) {
                fail(QStringLiteral("data before pairing"));
                return;
            }
            // A data frame needs an open stream and must fit in what is left of it. With 100 bytes
            // remaining, a frame of 101 is refused before its content is read.
            if (inRemaining_ < 0 || size > inRemaining_) {
                fail(QStringLiteral("more data than the stream announced"));
                return;
            }
            // The header is done with. The payload bypasses buffer_, which must be empty for the
            // next frame's header.
            buffer_.clear();
            dataLeft_ = size;
            continue;
        }
        // Asks for just the rest of this frame, so the next frame's bytes stay in the socket. With
        // a 20-byte payload and 12 bytes buffered, header included, it reads 13.
        buffer_ += socket_->read(kHeader + size - buffer_.size());
        if (buffer_.size() < kHeader + size)
            return;
        const QByteArray payload = buffer_.mid(kHeader);
        buffer_.clear();
        handleFrame(type, payload);
    }
}

// Until paired_ is set, each control frame goes to the pairing steps, so profile and stream frames
// cannot take effect early.
void Link::handleFrame(char type, const QByteArray& payload)
{
    if (!paired_) {
        handlePairing(type, payload);
        return;
    }
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_0);
    switch (type) {
    case 'P':
        s >> peerProfile_;
        if (s.status() != QDataStream::Ok) {
            fail(QStringLiteral("a damaged profile frame"));
            return;
        }
        emit profileChanged(this);
        return;
    case 'R': {
        if (inRemaining_ >= 0) {
            fail(QStringLiteral("a stream began inside another"));
            return;
        }
        QByteArray name;
        // Starts at -1 so that a header too short to hold a length fails the check below.
        qint64 length = -1;
        s >> name >> length;
        if (s.status() != QDataStream::Ok || length < 0 || name.size() > kMaxName) {
            fail(QStringLiteral("a damaged stream header"));
            return;
        }
        inName_ = QString::fromUtf8(name);
        inRemaining_ = length;
        inSkipping_ = false;
        // A refused stream keeps its inRemaining_ count. The sender transmits the data anyway, and
        // it has to be read and dropped to reach the next frame with the link intact.
        if (length > ctx_.settings->maxResourceBytes) {
            inSkipping_ = true;
            emit resourceRefused(inName_, QStringLiteral("it announces %1 bytes, more than %2")
                                              .arg(length)
                                              .arg(ctx_.settings->maxResourceBytes));
        } else {
            inFile_ = std::make_unique<QFile>(platform::os::temporaryPathFor(
                QDir(ctx_.settings->spoolFolder).filePath(QStringLiteral("received"))));
            // NewOnly refuses to open a file that already exists, so a name clash cannot overwrite
            // one. The permissions keep the content to the owner.
            if (!inFile_->open(QIODevice::WriteOnly | QIODevice::NewOnly,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                inSkipping_ = true;
                emit resourceRefused(inName_, inFile_->errorString());
                inFile_.reset();
            }
        }
        // An empty stream is followed by no data frame, so it has to be completed here.
        if (inRemaining_ == 0)
            finishReceive();
        return;
    }
    case 'B':
        // Set before the socket closes, so that the disconnect that follows is not treated as a
        // lost link.
        closing_ = true;
        dropReceive(QStringLiteral("the other side said goodbye"));
        socket_->disconnectFromHost();
        emit closed(this);
        return;
    default:
        fail(QStringLiteral("an unknown frame"));
    }
}

// The connecting side is at step 1 after its hello and step 2 after its answer; the accepting side
// is at step 1 once a hello came. A frame that does not fit the role and step ends the link,
// except 'W', which closes it without a failure at any step.
void Link::handlePairing(char type, const QByteArray& payload)
{
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_0);
    // Both sides must pass the fingerprints in the same order: the connecting side's first, then
    // the accepting side's. Each takes its own from the context and the other from the live
    // connection.
    const QByteArray clientFp = role_ == Role::Connecting ? ctx_.fingerprint : peerFingerprint();
    const QByteArray serverFp = role_ == Role::Connecting ? peerFingerprint() : ctx_.fingerprint;
    if (type == 'W') {
        closeQuietly();
        return;
    }
    if (role_ == Role::Accepting && type == 'H' && step_ == 0) {
        s >> peerId_ >> peerText_ >> clientNonce_;
        if (s.status() != QDataStream::Ok || clientNonce_.size() != kNonceBytes) {
            fail(QStringLiteral("a damaged pairing frame"));
            return;
        }
        serverNonce_ = randomNonce();
        // Moves on before the delayed reply, so a second hello during the wait is an unexpected
        // frame.
        step_ = 1;
        emit helloReceived(this);
        // The helloReceived handler may have withdrawn this link, in which case no reply is
        // scheduled.
        if (closing_)
            return;
        const QPointer<Link> self(this);
        // The wait runs on a timer, so other links carry on meanwhile. The link may close before
        // it fires, hence the second look at closing_.
        QTimer::singleShot(ctx_.delayFor(peerAddress()), this, [self, this] {
            if (self && !closing_)
                sendFrame('C',
                          pack([&](QDataStream& o) { o << ctx_.id << ctx_.text << serverNonce_; }));
        });
        return;
    }
    if (role_ == Role::Connecting && type == 'C' && step_ == 1) {
        s >> peerId_ >> peerText_ >> serverNonce_;
        if (s.status() != QDataStream::Ok || serverNonce_.size() != kNonceBytes) {
            fail(QStringLiteral("a damaged pairing frame"));
            return;
        }
        step_ = 2;
        // The 'C' argument marks the connecting side's proof and 'S' the accepting side's, so the
        // two differ in their input even with the same key and nonces.
        sendFrame('A', pairingAnswer(ctx_.pairingKey, 'C', clientNonce_, serverNonce_, clientFp,
                                     serverFp));
        return;
    }
    if (role_ == Role::Accepting && type == 'A' && step_ == 1) {
        // The connecting side must prove itself first. The accepting side sends its own proof only
        // after this comparison succeeds, and a mismatch is counted against the address.
        if (!sameBytes(payload, pairingAnswer(ctx_.pairingKey, 'C', clientNonce_, serverNonce_,
                                              clientFp, serverFp))) {
            ctx_.noteFailure(peerAddress());
            fail(QStringLiteral("the pairing password does not match"));
            return;
        }
        sendFrame('K', pairingAnswer(ctx_.pairingKey, 'S', clientNonce_, serverNonce_, clientFp,
                                     serverFp));
    } else if (role_ == Role::Connecting && type == 'K' && step_ == 2) {
        if (!sameBytes(payload, pairingAnswer(ctx_.pairingKey, 'S', clientNonce_, serverNonce_,
                                              clientFp, serverFp))) {
            fail(QStringLiteral("the other side does not know the pairing password"));
            return;
        }
    } else {
        fail(QStringLiteral("an unexpected frame before pairing"));
        return;
    }
    // Reached from just two branches: a correct 'A' on the accepting side or a correct 'K' on the
    // connecting side. It is set before the signal because a handler's sendProfile() does nothing
    // on an unpaired link.
    paired_ = true;
    pairingTimer_.stop();
    emit pairedUp(this);
}

void Link::handleData(const char* data, qint64 size)
{
    if (inRemaining_ < 0 || size > inRemaining_) {
        fail(QStringLiteral("more data than the stream announced"));
        return;
    }
    inRemaining_ -= size;
    // A failed write, such as on a full disk, gives up the file but not the link. The rest of the
    // stream is counted and dropped, and the refusal is reported once.
    if (!inSkipping_ && inFile_ && inFile_->write(data, size) != size) {
        const QString reason = inFile_->errorString();
        inFile_->remove();
        inFile_.reset();
        inSkipping_ = true;
        emit resourceRefused(inName_, reason);
    }
    if (inRemaining_ == 0)
        finishReceive();
}

void Link::finishReceive()
{
    // Frees the slot, so the next 'R' frame is accepted. For a skipped stream nothing more is
    // emitted, since its refusal was reported earlier.
    inRemaining_ = -1;
    if (inSkipping_ || !inFile_)
        return;
    const QString path = inFile_->fileName();
    // Flushed explicitly so that an error in writing the buffered tail is seen before success is
    // announced.
    const bool ok = inFile_->flush();
    inFile_->close();
    inFile_.reset();
    if (!ok) {
        QFile::remove(path);
        emit resourceRefused(inName_, QStringLiteral("the stream could not be written"));
        return;
    }
    // The link has let go of the file by now, so keeping or removing it is up to whoever receives
    // this signal.
    emit resourceReceived(inName_, path);
}

void Link::dropReceive(const QString& reason)
{
    // Reports a stream that was cut off, but not one already refused, so a handler hears of each
    // refusal once.
    if (inRemaining_ >= 0 && !inSkipping_)
        emit resourceRefused(inName_, reason);
    inRemaining_ = -1;
    if (inFile_) {
        inFile_->remove();
        inFile_.reset();
    }
}

void Link::sendProfile(const QString& text)
{
    if (paired_ && !closing_)
        sendFrame('P', pack([&](QDataStream& s) { s << text; }));
}

// True means the stream was taken on, not that it arrived; the outcome comes through sent(),
// possibly before this returns. The length is announced up front, so data must be able to supply
// that many bytes.
bool Link::queue(const QString& name, std::unique_ptr<QIODevice> data, qint64 length)
{
    // The name limit counts UTF-8 bytes, as the receiver does: 600 letters of two bytes each make
    // 1200 and are refused.
    if (!paired_ || closing_ || name.toUtf8().size() > kMaxName)
        return false;
    out_.push_back(Out{name, std::move(data), length, false});
    pump();
    return true;
}

void Link::pump()
{
    // Counts both plain bytes awaiting encryption and encrypted bytes awaiting the network. The
    // test comes before each piece, so the total can pass 256 KiB by about one frame. This bounds
    // memory however long the stream is.
    while (!closing_ && !out_.empty() &&
           socket_->bytesToWrite() + socket_->encryptedBytesToWrite() < kMaxOutstanding) {
        Out& o = out_.front();
        if (!o.started) {
            o.started = true;
            sendFrame('R', pack([&](QDataStream& s) { s << o.name.toUtf8() << o.remaining; }));
        }
        if (o.remaining > 0) {
            // The frame's header and its data in one write: one TLS record run, no tiny one.
            outChunk_.resize(qsizetype(kHeader + kChunk));
            // Never reads past the announced length, even if the source has grown. A stream of
            // 150000 bytes goes out as frames of 65536, 65536 and 18928.
            const qint64 n =
                o.data->read(outChunk_.data() + kHeader, std::min(kChunk, o.remaining));
            if (n <= 0) {
                // The sender's own file shrank: the stream cannot be completed.
                const QString name = o.name;
                out_.pop_front();
                emit sent(name, false);
                fail(QStringLiteral("a file to send could not be read"));
                return;
            }
            outChunk_[0] = 'D';
            qToBigEndian<quint32>(quint32(n), outChunk_.data() + 1);
            socket_->write(outChunk_.constData(), kHeader + n);
            o.remaining -= n;
        }
        if (o.remaining == 0) {
            // The entry is popped before the signal, since a handler may queue another stream and
            // re-enter this function. The name is copied because popping destroys o. Success here
            // means the data was handed to the socket.
            const QString name = o.name;
            out_.pop_front();
            emit sent(name, true);
        }
    }
}

void Link::withdraw()
{
    if (paired_ || closing_)
        return;
    sendFrame('W', {});
    closeQuietly();
}

// Emits closed() but not failed(), so the manager drops the link without reporting a pairing
// failure. It serves both the side that withdraws and the side that receives 'W'.
void Link::closeQuietly()
{
    closing_ = true;
    pairingTimer_.stop();
    socket_->flush(); // the link is deleted next: its last frame goes out now
    socket_->disconnectFromHost();
    emit closed(this);
}

void Link::goodbye()
{
    if (closing_)
        return;
    closing_ = true;
    pairingTimer_.stop();
    // Before pairing the other side would treat 'B' as an unexpected frame, so it is sent on
    // paired links only.
    if (paired_)
        sendFrame('B', {});
    socket_->disconnectFromHost();
    dropReceive(QStringLiteral("the link was closed"));
    emit closed(this);
}

} // namespace platform::tether::detail

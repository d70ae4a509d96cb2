/*
 * Builds an outgoing mail with GMime and writes it to a file. The headers come first, then either
 * a bare text part or a multipart/mixed holding the text followed by the attachments. The output
 * is opened only after all that has succeeded, so a refused header or a missing attachment leaves
 * a file already at the path as it was. GMime objects are reference counted: a container takes its
 * own reference and the GPtr drops the local one.
 */
#include "platform/mail/Addresses.h"
#include "platform/mail/GMimeSupport.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MailMessage.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <fcntl.h>

namespace platform::mail {

using namespace detail;

namespace {

void addAddresses(GMimeMessage* m, GMimeAddressType type, const QStringList& addresses)
{
    // The list belongs to the message and is not released here. Adding an address takes a
    // reference, so box can drop its own.
    InternetAddressList* list = g_mime_message_get_addresses(m, type);
    for (const QString& a : addresses) {
        GPtr<InternetAddress> box(internet_address_mailbox_new(nullptr, a.toUtf8().constData()));
        internet_address_list_add(list, box.get());
    }
}

GMimeObject* textPart(const QString& body)
{
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(part, body.toUtf8().constData());
    // The encoding is chosen by scanning the content, so the text must be set first. Under the
    // 7-bit constraint non-ASCII text goes out as quoted-printable or base64.
    g_mime_part_set_content_encoding(
        GMIME_PART(part),
        g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

// Opens the file now, but its content is read only when the message is written, so each attachment
// holds an open file until the message is destroyed. The caller owns the returned part.
GMimeObject* filePart(const QString& path)
{
    GError* error = nullptr;
    GPtr<GMimeStream> in(
        g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_RDONLY, 0, &error));
    if (!in) {
        const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        throw MailError(QStringLiteral("Cannot attach \"%1\": %2").arg(path, reason));
    }
    // The type comes from the file name alone: one ending in .pdf gives application/pdf, split
    // into "application" and "pdf".
    const QString type =
        QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    const QStringList halves = type.split(u'/');
    GMimePart* part =
        g_mime_part_new_with_type(halves.value(0, "application").toUtf8().constData(),
                                  halves.value(1, "octet-stream").toUtf8().constData());
    // The stream is declared as unencoded bytes, and base64 is applied on writing. The wrapper
    // keeps its own reference, so the file stays open after in is gone.
    GPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(in.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part, QFileInfo(path).fileName().toUtf8().constData());
    return GMIME_OBJECT(part);
}

} // namespace

void buildMessageFile(const OutgoingMessage& msg, const QString& path)
{
    refuseLineBreaks(QStringLiteral("The subject"), msg.subject);
    for (const QString& a : QStringList{msg.from, msg.replyTo} + msg.to + msg.cc)
        refuseLineBreaks(QStringLiteral("An address"), a);
    initGMime();
    GPtr<GMimeMessage> m(g_mime_message_new(TRUE));
    addAddresses(m.get(), GMIME_ADDRESS_TYPE_FROM, {msg.from});
    if (!msg.replyTo.isEmpty())
        addAddresses(m.get(), GMIME_ADDRESS_TYPE_REPLY_TO, {msg.replyTo});
    addAddresses(m.get(), GMIME_ADDRESS_TYPE_TO, msg.to);
    addAddresses(m.get(), GMIME_ADDRESS_TYPE_CC, msg.cc);
    g_mime_message_set_subject(m.get(), msg.subject.toUtf8().constData(), "utf-8");
    const QDateTime when = msg.date.isValid() ? msg.date : QDateTime::currentDateTime();
    // An offset of 7200 seconds makes the Date header end in +0200.
    GTimeZone* zone = g_time_zone_new_offset(when.offsetFromUtc());
    GDateTime* date = g_date_time_new_from_unix_utc(when.toSecsSinceEpoch());
    GDateTime* local = g_date_time_to_timezone(date, zone);
    g_mime_message_set_date(m.get(), local);
    g_date_time_unref(local);
    g_date_time_unref(date);
    g_time_zone_unref(zone);
    // Takes what follows the last "@". A sender without one gives its whole text, and an empty
    // result becomes localhost.
    const QString domain = msg.from.section(u'@', -1);
    GString_ id(g_mime_utils_generate_message_id(domain.isEmpty() ? "localhost"
                                                                  : domain.toUtf8().constData()));
    g_mime_message_set_message_id(m.get(), id.get());

    if (msg.attachments.isEmpty()) {
        GPtr<GMimeObject> body(textPart(msg.body));
        g_mime_message_set_mime_part(m.get(), body.get());
    } else {
        GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        GPtr<GMimeObject> body(textPart(msg.body));
        g_mime_multipart_add(mixed.get(), body.get());
        for (const QString& file : msg.attachments) {
            GPtr<GMimeObject> part(filePart(file));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(m.get(), GMIME_OBJECT(mixed.get()));
    }

    GError* error = nullptr;
    GPtr<GMimeStream> out(g_mime_stream_fs_open(QFile::encodeName(path).constData(),
                                                O_WRONLY | O_CREAT | O_TRUNC, 0600, &error));
    if (!out) {
        const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        throw MailError(
            QStringLiteral("Cannot write the message file \"%1\": %2").arg(path, reason));
    }
    GMimeFormatOptions* format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(m.get()), format, out.get());
    g_mime_format_options_free(format);
    // Buffered data can still fail to reach the file, so the flush is checked too. On failure the
    // partly written file stays at path.
    if (written < 0 || g_mime_stream_flush(out.get()) != 0)
        throw MailError(QStringLiteral("Cannot write the message file \"%1\"").arg(path));
}

} // namespace platform::mail

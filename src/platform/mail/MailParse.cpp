/*
 * Turns raw message bytes into a ParsedMessage with GMime. parseMessage() copies the headers, then
 * takes one of two paths: a lone text part that is not an attachment goes to plainBody and leaves
 * parts empty, while any other body goes to Walker, which appends to parts in message order.
 * Callers must therefore look at both. The result holds copies in Qt types, so it outlives the
 * GMime objects freed on return.
 */
#include "platform/mail/GMimeSupport.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MailMessage.h"

#include "platform/os/BareName.h"

#include <QTimeZone>

#include <mutex>

namespace platform::mail {

namespace detail {

// Threads may arrive here together: call_once lets one run g_mime_init() and holds the others
// until it has finished.
void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

} // namespace detail

using namespace detail;

namespace {

QString addressText(InternetAddressList* list)
{
    if (!list || internet_address_list_length(list) == 0)
        return {};
    // FALSE asks for readable text instead of RFC 2047 encoded words. GMime allocates the string,
    // so GString_ frees it.
    GString_ text(internet_address_list_to_string(list, nullptr, FALSE));
    return QString::fromUtf8(text.get());
}

QStringList mailboxes(InternetAddressList* list)
{
    QStringList out;
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        // A group entry is skipped together with its members, although addressText() still prints
        // it.
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            out << QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    }
    return out;
}

QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GPtr<GMimeStream> mem(g_mime_stream_mem_new());
    // Writing the wrapper out undoes the transfer encoding, so base64 content arrives as the
    // original bytes. The byte array belongs to mem, hence the copy on return.
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// Text with the line ends of the program ("\n"), whatever the message used.
QString lines(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The sender's name when it can name a file here, else a made-up one and the reason.
void nameFile(MailPart& p, const QString& offered, int index)
{
    // An empty fault means the name is kept as offered. If the second file is refused, it becomes
    // attachment-2.bin. Accepted names are not compared with each other, so two files can share
    // one.
    p.nameFault = platform::os::bareNameFault(offered);
    p.nameReplaced = !p.nameFault.isEmpty();
    p.fileName = p.nameReplaced ? QStringLiteral("attachment-%1.bin").arg(index) : offered;
}

// Attachments and forwarded messages share the files counter: a file with a refused name followed
// by a forwarded message gives attachment-1.bin and message-2.eml.
struct Walker {
    ParsedMessage& out;
    int files = 0;

    void leaf(GMimePart* part)
    {
        const char* name = g_mime_part_get_filename(part);
        // A text part with a file name counts as a file even when it is not marked as an
        // attachment. Its bytes are then kept without charset or line end conversion.
        const bool isText = GMIME_IS_TEXT_PART(part) && !g_mime_part_is_attachment(part) && !name;
        if (isText) {
            MailPart p;
            p.kind = MailPart::Text;
            GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
            p.subtype = QString::fromUtf8(g_mime_content_type_get_media_subtype(type)).toLower();
            GString_ text(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
            p.text = lines(text.get());
            out.parts << p;
            return;
        }
        MailPart p;
        p.kind = MailPart::File;
        ++files;
        nameFile(p, name ? QString::fromUtf8(name) : QString(), files);
        p.data = decodedContent(part);
        out.parts << p;
    }

    void walk(GMimeObject* obj)
    {
        if (GMIME_IS_MULTIPART(obj)) {
            GMimeMultipart* mp = GMIME_MULTIPART(obj);
            // A multipart adds no entry of its own, so the plain and the HTML version in a
            // multipart/alternative both end up in parts.
            for (int i = 0; i < g_mime_multipart_get_count(mp); ++i)
                walk(g_mime_multipart_get_part(mp, i));
        } else if (GMIME_IS_PART(obj)) {
            leaf(GMIME_PART(obj));
        } else if (GMIME_IS_MESSAGE_PART(obj)) {
            // A forwarded message travels as a file of its own.
            MailPart p;
            p.kind = MailPart::File;
            ++files;
            p.fileName = QStringLiteral("message-%1.eml").arg(files);
            GPtr<GMimeStream> mem(g_mime_stream_mem_new());
            // The forwarded message is written out whole and its own parts are not walked. Without
            // an inner message the entry is still added, with empty data.
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(obj));
            if (inner)
                g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem.get());
            GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
            p.data = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
            out.parts << p;
        }
    }
};

} // namespace

ParsedMessage parseMessage(const QByteArray& raw)
{
    initGMime();
    GPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> msg(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!msg)
        throw MailError(QStringLiteral("The server sent something that is not a mail message"));
    ParsedMessage out;
    out.from = addressText(g_mime_message_get_from(msg.get()));
    out.fromAddresses = mailboxes(g_mime_message_get_from(msg.get()));
    out.to = addressText(g_mime_message_get_to(msg.get()));
    out.cc = addressText(g_mime_message_get_cc(msg.get()));
    out.replyTo = addressText(g_mime_message_get_reply_to(msg.get()));
    out.replyToAddresses = mailboxes(g_mime_message_get_reply_to(msg.get()));
    out.subject = QString::fromUtf8(g_mime_message_get_subject(msg.get()));
    // GLib gives the offset in microseconds and Qt wants seconds: 7200000000 becomes 7200, two
    // hours east of UTC. Without a date, out.date stays invalid.
    if (GDateTime* d = g_mime_message_get_date(msg.get()))
        out.date = QDateTime::fromSecsSinceEpoch(
            g_date_time_to_unix(d), QTimeZone(g_date_time_get_utc_offset(d) / 1000000));
    GMimeObject* body = g_mime_message_get_mime_part(msg.get());
    // The file name is not tested here, so a lone text part with a name still becomes plainBody,
    // unlike in leaf().
    if (body && GMIME_IS_TEXT_PART(body) && !g_mime_part_is_attachment(GMIME_PART(body))) {
        GString_ text(g_mime_text_part_get_text(GMIME_TEXT_PART(body)));
        out.plainBody = lines(text.get());
        out.plainBodyIsHtml = QString::fromUtf8(g_mime_content_type_get_media_subtype(
                                                    g_mime_object_get_content_type(body)))
                                  .compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
    } else if (body) {
        Walker{out}.walk(body);
    }
    return out;
}

} // namespace platform::mail

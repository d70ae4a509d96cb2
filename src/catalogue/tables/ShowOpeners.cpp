#include "catalogue/tables/ShowOpeners.h"

#include "catalogue/tables/ShowTables.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace catalogue {

using platform::TClientDataSet;
using OpenSource = encryption::EncryptedTableFiles::OpenSource;

namespace {

// The index first: setting it ends a pending edit.
void finishOpen(TClientDataSet& t, const char* index)
{
    t.SetIndexFieldNames(QString::fromLatin1(index));
    if (t.RecordCount() >= 1) {
        t.Last();
        t.Edit();
    }
}

// A free name beside path for a file that could not be read.
QString asideName(const QString& path)
{
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Loads a slide or sound file; one that cannot be loaded is moved aside so that the empty table
// that replaces it is never saved over it.
QStringList loadOrSetAside(TClientDataSet& t, const QString& path)
{
    try {
        t.Open();
        return {};
    } catch (const std::exception& e) {
        const QString aside = asideName(path);
        if (!QDir().rename(path, aside))
            throw; // kept in place: better no table than one that would overwrite it
        t.CreateDataSet();
        return {QStringLiteral("The slide-show file \"%1\" could not be read (%2). It was kept as "
                               "\"%3\" and its shows start empty.")
                    .arg(path, QString::fromLocal8Bit(e.what()), aside)};
    }
}

QStringList openProtected(TClientDataSet& t, const QString& path,
                          encryption::EncryptedTableFiles& files, bool encryptionOn,
                          const char* index)
{
    t.SetFileName(path);
    QStringList notices;
    if (!t.Active()) {
        const OpenSource source = files.prepareForOpen(path, encryptionOn, t.FieldDefs());
        notices = files.takeNotices();
        if (source == OpenSource::Missing)
            t.CreateDataSet();
        else if (source == OpenSource::Plain)
            notices += loadOrSetAside(t, path);
        else
            t.Open(); // a proven decryption: a failure here is a real error
    }
    finishOpen(t, index);
    return notices;
}

} // namespace

void openShowHeaderTable(TClientDataSet& t, const QString& path)
{
    if (t.FieldDefs().empty())
        catalogue::defineShowHeaderTable(t);
    t.SetFileName(path);
    if (!t.Active()) {
        if (QFileInfo::exists(path))
            t.Open();
        else
            t.CreateDataSet();
    }
    finishOpen(t, catalogue::kShowHeaderIndex);
}

QStringList openSlideTable(TClientDataSet& t, const QString& path,
                           encryption::EncryptedTableFiles& files, bool encryptionOn)
{
    if (t.FieldDefs().empty())
        catalogue::defineSlideTable(t);
    return openProtected(t, path, files, encryptionOn, catalogue::kSlideIndex);
}

QStringList openSoundTable(TClientDataSet& t, const QString& path,
                           encryption::EncryptedTableFiles& files, bool encryptionOn)
{
    if (t.FieldDefs().empty())
        catalogue::defineSoundTable(t);
    return openProtected(t, path, files, encryptionOn, catalogue::kSoundIndex);
}

} // namespace catalogue

/*
 * Builds the two table layouts used by the tests, fills rows, makes pictures and reads results
 * back, either through a table's cursor or through the sqlite3 program. A layout has to be set
 * before rows are added, since values are reached by field name. Rows are posted here but not
 * saved.
 */
#include "TableFixtures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::FieldType;
using platform::TClientDataSet;

namespace tabletest {

void defineAllKinds(TClientDataSet& t)
{
    t.SetFieldDefs({
        {"ID", FieldType::AutoInc, 0},
        {"Name", FieldType::String, 10},
        {"Notes", FieldType::Memo, 0},
        {"Picture", FieldType::Graphic, 0},
        {"When", FieldType::DateTime, 0},
        {"Count", FieldType::Integer, 0},
        {"Big", FieldType::LargeInt, 0},
        {"Flag", FieldType::Boolean, 0},
        {"Ratio", FieldType::Float, 0},
    });
}

void defineHeaders(TClientDataSet& t)
{
    t.SetFieldDefs({
        {"ID", FieldType::AutoInc, 0},
        {"MediaType", FieldType::String, 1},
        {"MediaList", FieldType::String, 50},
        {"MediaListDesc", FieldType::String, 150},
        {"DateCreated", FieldType::DateTime, 0},
    });
}

void addHeader(TClientDataSet& t, const QString& type, const QString& list, const QString& desc)
{
    t.Append();
    t.FieldByName("MediaType").SetAsString(type);
    t.FieldByName("MediaList").SetAsString(list);
    t.FieldByName("MediaListDesc").SetAsString(desc);
    t.Post();
}

QImage testImage(int width, int height, int seed)
{
    // Alpha varies along with the colours, so a format that drops it would change the picture.
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y,
                         qRgba((x * 7 + seed) & 255, (y * 13 + seed * 3) & 255,
                               (x * y + seed) & 255, (x + y + seed) & 255));
    return img;
}

// Walks the cursor from the first visible row past the last and does not put it back.
QString listColumn(TClientDataSet& t, const QString& field)
{
    QStringList values;
    for (t.First(); !t.Eof(); t.Next())
        values << t.FieldByName(field).AsString();
    return values.join(QLatin1Char('|'));
}

QString sqlite3Cli(const QString& file, const QString& sql)
{
    QByteArray out;
    const int rc = qmtest::runProgram(QStringLiteral("sqlite3"), {file, sql}, &out);
    // A failing run is recorded as a test failure, but the output is still returned and the caller
    // goes on.
    EXPECT_EQ(rc, 0) << out.constData();
    return QString::fromUtf8(out).trimmed();
}

} // namespace tabletest

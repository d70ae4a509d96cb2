#pragma once

// Small layouts and helpers shared by the table tests.

#include "platform/table/ClientDataSet.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace tabletest {

// One field of every kind: ID, Name (String 10), Notes, Picture, When, Count, Big, Flag, Ratio.
void defineAllKinds(platform::TClientDataSet& t);
// The media header layout: ID, MediaType (1), MediaList (50), MediaListDesc (150), DateCreated.
void defineHeaders(platform::TClientDataSet& t);

// Appends and posts one header row.
void addHeader(platform::TClientDataSet& t, const QString& type, const QString& list,
               const QString& desc = QString());

// A picture whose pixels depend on seed.
QImage testImage(int width, int height, int seed);

// The MediaList values of the visible rows in cursor order, joined by "|".
QString listColumn(platform::TClientDataSet& t, const QString& field);

// Runs the sqlite3 command-line program on a file; returns its output (trimmed).
QString sqlite3Cli(const QString& file, const QString& sql);

// Runs f and expects a TableError whose message contains every fragment.
template <class F> void expectTableError(F&& f, const QStringList& fragments)
{
    try {
        f();
        ADD_FAILURE() << "no TableError; expected one mentioning "
                      << fragments.join(QLatin1String(", ")).toStdString();
    } catch (const platform::TableError& e) {
        for (const QString& fragment : fragments)
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(fragment))
                << "message: " << e.what() << "\nexpected to contain: " << fragment.toStdString();
    }
}

} // namespace tabletest

/*
 * Gives the binding tests a table file of people and a form whose controls and navigator are
 * joined to one table by a BindScope. openWith writes the rows through a table object of its own,
 * opens the member table on the same file and only then builds the form, so the controls are bound
 * to a table that is already open. Tests then act on the controls or on the table and compare the
 * two, or read the file to see what was really stored.
 */
#pragma once

// A small form of bound controls over a real table file in a temporary folder.

#include "TableFixtures.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/bind/BindNavigator.h"
#include "platform/ui/bind/BindScope.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace bindtest {

using platform::FieldType;
using platform::TClientDataSet;
using platform::TDataSetState;
using platform::ui::BindNavigator;
using platform::ui::BindScope;

// Has no ID: that field is AutoInc, and the tests count on the first row written getting 1, the
// second 2.
struct Person {
    QString name, kind, notes;
    bool flag;
    int count;
};

inline const std::vector<Person>& people()
{
    // Neighbouring rows differ in every field, so a control left behind by one step is noticed.
    // The notes cover a line break and an empty text.
    static const std::vector<Person> rows{{"Anna", "Family", "note a", true, 3},
                                          {"Bert", "Work", "note b\nsecond line", false, 7},
                                          {"Cleo", "Friends", "", true, 11}};
    return rows;
}

// ID, Name (10), Kind (20), Notes, Flag, Count.
inline void definePeople(TClientDataSet& t)
{
    t.SetFieldDefs({{"ID", FieldType::AutoInc, 0},
                    {"Name", FieldType::String, 10},
                    {"Kind", FieldType::String, 20},
                    {"Notes", FieldType::Memo, 0},
                    {"Flag", FieldType::Boolean, 0},
                    {"Count", FieldType::Integer, 0}});
}

// Writes a table file holding rows.
inline void writePeople(const QString& path, const std::vector<Person>& rows)
{
    TClientDataSet t;
    definePeople(t);
    t.SetFileName(path);
    t.CreateDataSet();
    for (const Person& p : rows) {
        t.Append();
        t.FieldByName("Name").SetAsString(p.name);
        t.FieldByName("Kind").SetAsString(p.kind);
        // An empty note is not set at all, so the memo box also meets a field that nobody wrote.
        if (!p.notes.isEmpty())
            t.FieldByName("Notes").SetAsString(p.notes);
        t.FieldByName("Flag").SetAsBoolean(p.flag);
        t.FieldByName("Count").SetAsInteger(p.count);
        t.Post();
    }
    // Post leaves the rows waiting in the table object; this puts them in the file.
    t.SaveToFile();
    t.Close();
}

class BindFixture : public ::testing::Test {
protected:
    void SetUp() override { path = folder.file("People.cds"); }

    // Opens the table on a file holding rows and builds the form around it.
    void openWith(const std::vector<Person>& rows)
    {
        writePeople(path, rows);
        definePeople(table);
        table.SetFileName(path);
        table.Open();
        buildForm();
    }

    void buildForm()
    {
        form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        nav = new BindNavigator(form.get());
        name = new QLineEdit(form.get());
        kind = new QComboBox(form.get());
        // The order matters to the tests: one key down from Family is Friends.
        kind->addItems({"Family", "Friends", "Work"});
        notes = new QPlainTextEdit(form.get());
        flag = new QCheckBox(form.get());
        count = new QSpinBox(form.get());
        count->setRange(0, 1000);
        shown = new QLabel(form.get());
        for (QWidget* w :
             std::initializer_list<QWidget*>{nav, name, kind, notes, flag, count, shown})
            layout->addWidget(w);
        scope = new BindScope(table, form.get());
        scope->bind(name, "Name");
        scope->bind(kind, "Kind");
        scope->bind(notes, "Notes");
        scope->bind(flag, "Flag");
        scope->bind(count, "Count");
        // A second control on Name, which must follow when the line edit writes the field.
        scope->bind(shown, "Name");
        nav->setScope(scope);
        // A child widget is not visible while its window is hidden, and the navigator tests ask
        // isVisible.
        form->show();
    }

    void click(BindNavigator::Button b)
    {
        // A disabled button ignores click(), so without this check a step could silently do
        // nothing. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(nav->button(b)->isEnabled()) << "button " << int(b) << " is disabled";
        nav->button(b)->click();
    }

    // The stored value of a field of the row with the given ID, read by sqlite3 itself.
    QString storedName(int id)
    {
        return tabletest::sqlite3Cli(path,
                                     QStringLiteral("SELECT Name FROM data WHERE ID=%1").arg(id));
    }

    qmtest::DataFolder folder;
    platform::ui::ScopedDialogs dialogs;
    QString path;
    TClientDataSet table;
    // Owns the widgets below as their Qt parent, so the raw pointers are never deleted here.
    // Declared after table, so the form goes before the table its controls are bound to.
    std::unique_ptr<QWidget> form;
    BindNavigator* nav = nullptr;
    BindScope* scope = nullptr;
    QLineEdit* name = nullptr;
    QComboBox* kind = nullptr;
    QPlainTextEdit* notes = nullptr;
    QCheckBox* flag = nullptr;
    QSpinBox* count = nullptr;
    QLabel* shown = nullptr;
};

} // namespace bindtest

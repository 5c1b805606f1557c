// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls as the tests reach them: by object name, as a user's
// screen reader or a style sheet would, never through the window's members.
#pragma once

#include "ColumnModel.h"
#include "PhotoView.h"
#include "mainform_widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <stdexcept>
#include <string>

// The child of parent with this object name and type; a test that names one the window
// lacks fails (by an exception gtest reports) instead of crashing the test program.
template <typename T> T *named(const QObject &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    if (!child)
        throw std::runtime_error(std::string("no control named ") + name);
    return child;
}

// The detail form's check box of a field choice.
inline QCheckBox *fieldCheck(const QObject &window, TFieldChoice choice)
{
    return named<QCheckBox>(window, FieldChoiceInfo(choice).checkBoxName);
}

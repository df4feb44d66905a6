#pragma once

#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "gui/FileDialog.h"

// Answers the next real file dialog as a user does: types name into its file name field and
// presses Return. A dialog that does not take the name (it shows a message, or stays open) is
// cancelled, so a test never waits on it. Installs no handler: the program's own dialog runs.
class TypedFileName : public QObject {
public:
    explicit TypedFileName(const QString& name) : name_(name), previous_(SetFileDialogHandler(nullptr))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        timer_.start();
    }
    ~TypedFileName() override { SetFileDialogHandler(std::move(previous_)); }

    // The folder the dialog showed when the name was typed.
    const QString& Folder() const { return folder_; }
    bool Typed() const { return typed_; }
    // The dialog took the name and closed with it.
    bool Accepted() const { return accepted_; }

private:
    void Step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return;
        if (typed_) {
            dialog->reject(); // still open after the name: it did not take it
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr)
            return;
        folder_ = dialog->directory().absolutePath();
        QObject::connect(dialog, &QDialog::accepted, this, [this] { accepted_ = true; });
        edit->setText(name_);
        typed_ = true;
        // Pressed after this step: a message the dialog shows runs its own loop, in which the
        // next steps must run.
        QMetaObject::invokeMethod(
            edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); }, Qt::QueuedConnection);
    }

    QString name_;
    FileDialogHandler previous_;
    QTimer timer_;
    QString folder_;
    bool typed_ = false;
    bool accepted_ = false;
};

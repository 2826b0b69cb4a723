/*
 * Runs the open and save file dialogs as a modal QFileDialog, parented to the calling window's
 * widget when there is one. The options supply the filters, default suffix, folder and name, and
 * the first chosen path is the answer. QtFilterText writes each filter in Qt's "description
 * (patterns)" form.
 */
#include "platform/ui/qt/qt_file_dialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/ui/modal_run.h"
#include "platform/ui/qt/qt_window_frame.h"

namespace halvorn::ui {

namespace {

std::optional<std::filesystem::path> Run(const FileDialogOptions& options, bool save) {
    QWidget* owner = nullptr;
    // The owner is used only when the options' window is a QtWindowFrame; otherwise the dialog has
    // no parent.
    if (auto* frame = dynamic_cast<QtWindowFrame*>(options.owner)) owner = frame->Widget();
    QFileDialog dialog(owner);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Save accepts a new name; open accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& filter : options.filters) filters << QtFilterText(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1; 0 or out of range keeps Qt's first filter.
        const int index = options.filterIndex - 1;
        if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    if (!options.defaultSuffix.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(options.defaultSuffix));
    }
    if (!options.initialFolder.empty()) {
        dialog.setDirectory(QString::fromStdString(options.initialFolder.string()));
    }
    if (!options.initialName.empty())
        dialog.selectFile(QString::fromStdString(options.initialName));
    int answer = QDialog::Rejected;
    {
        const ModalRunScope running;
        // The modal-run scope is held only while the dialog runs.
        answer = dialog.exec();
    }
    if (answer != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace

QString QtFilterText(const FileFilter& filter) {
    const std::vector<std::string> patterns = FilterPatterns(filter.pattern);
    QStringList list;
    for (const std::string& p : patterns) list << QString::fromStdString(p);
    const QString joined = list.join(QLatin1Char(' '));
    const QString description = QString::fromStdString(filter.description).trimmed();
    // Patterns are joined by spaces. "Text files (*.txt)" with pattern *.txt is kept as it is,
    // "Text files" becomes "Text files (*.txt)", and with no patterns it becomes "Text files (*)".
    if (description.endsWith(QLatin1Char('(') + joined + QLatin1Char(')'))) return description;
    if (joined.isEmpty()) return description + QStringLiteral(" (*)");
    return description + QStringLiteral(" (") + joined + QLatin1Char(')');
}

std::optional<std::filesystem::path> QtFileDialogs::OpenFile(const FileDialogOptions& options) {
    return Run(options, false);
}

std::optional<std::filesystem::path> QtFileDialogs::SaveFile(const FileDialogOptions& options) {
    return Run(options, true);
}

}  // namespace halvorn::ui

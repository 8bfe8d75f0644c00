#pragma once

// The open dialog's filter for input videos, and the extension test of folder adding, which
// searches the whole lower-cased filter text.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace FileFilter {

// (description, patterns) in the dialog's order; the last item, "All Files", is the one opened on.
const std::vector<std::pair<QString, QString>>& Items();
// "description|patterns|description|patterns..." — the text the extension test searches.
QString FilterText();
// Qt file-dialog name filters ("description (patterns with blanks)").
QStringList DialogNameFilters();
// True when the file name's extension (from the last dot, lower-cased, dot included) occurs in the
// lower-cased filter text. A name without an extension never passes.
bool ExtensionListed(const QString& fileName);

}  // namespace FileFilter

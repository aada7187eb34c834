#pragma once

#include <QString>

// The text of a PDF file as pdftotext lays it out, pages separated by form
// feeds; a failure gives a marker text that no check matches.
QString pdf_text(const QString &pdf);

#pragma once

// The readers behind apriOrigine, one a file kind; only the factory and the
// tests of this folder name them.

#include "import/sources/Origine.h"

namespace bn::importa {

std::unique_ptr<Origine> apriAccess(const QString& percorso, QString& errore);
std::unique_ptr<Origine> apriXls(const QString& percorso, QString& errore);
std::unique_ptr<Origine> apriXlsx(const QString& percorso, QString& errore);
std::unique_ptr<Origine> apriTesto(const QString& percorso, const FormatoTesto& formato, QString& errore);

// A sheet's name as the spreadsheet catalogue gives it: "Foglio1$", or
// "'Nuovo foglio$'" when it holds anything but letters, digits and "_".
QString nomeCatalogoFoglio(const QString& foglio);
// Whether a requested name names the sheet (its catalogue name, with or
// without the apostrophes, letter case aside).
bool nomeIndicaFoglio(const QString& richiesto, const QString& foglio);
// Catalogue order: by name, letter case and a quoting apostrophe aside.
void ordinaCatalogo(QStringList& nomi);
// The day a spreadsheet serial number stands for (1900 or 1904 system).
QDateTime dataDaSeriale(double seriale, bool sistema1904);

} // namespace bn::importa

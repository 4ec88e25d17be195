#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace bn {

class frmConfig;

// The windows of other areas the configuration tools open, installed by
// the program: the VAT table editor, the meal-voucher types and the fiscal
// memory prints; the file chooser, which tests replace.
struct FinestreStrumenti {
    std::function<void(QWidget* owner)> editorIva;
    std::function<void(QWidget* owner)> buoniPasto;
    std::function<void(QWidget* owner)> memoriaFiscale;
    // The article picker: the chosen code, empty when cancelled.
    std::function<QString(QWidget* owner)> scegliArticolo;
    std::function<QString(QWidget* owner, const QString& titolo, const QString& cartella,
                          const QString& filtro)>
        scegliFile;
};
void impostaFinestreStrumenti(FinestreStrumenti finestre);
FinestreStrumenti& finestreStrumenti();

// Makes frmConfig's tool keys run the tools below.
void installaStrumentiConfig();
// Runs one tool by its key's objectName.
void eseguiStrumento(frmConfig& f, const QString& pulsante);

// The header lines the register receives from the store data, blanks
// trimmed, lines without data left out.
QStringList righeIntestazione(const QString& marchio, const QString& ragSoc, const QString& indirizzo,
                              const QString& cap, const QString& citta, const QString& tel,
                              const QString& fax, const QString& piva);

enum class EsitoImmagine {
    Copiata,
    GiaNellaCartella,
    TenutaEsistente,
    NonCancellabile,
    NonCopiabile,
    NomeNonValido
};
struct RisultatoImmagine {
    EsitoImmagine esito;
    QString nome; // the name to store (empty when refused)
};
// Brings a chosen picture into the folder "immagini" of the data folder: a
// file already under the data folder is taken by name; another is copied,
// asking `sovrascrivi` when the name is taken (No keeps the stored file).
RisultatoImmagine portaImmagine(const QString& scelto, const QString& dataPath,
                                const std::function<bool()>& sovrascrivi);

} // namespace bn

#pragma once

#include "warehouse/RettificaGiacenze.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bn {

// The stock-by-store grid without widgets: which layout the shop's variant
// captions choose, its keyed columns and rows, where each stock row goes,
// and which cells an edit adjusts.

enum class LayoutGiacenze { NessunaVariante, UnLivello, DueLivelli };

// The key of the line for stock without a variant of that level.
inline const QString kSenzaVariante = QStringLiteral("||");

struct Variante {
    QString codice;
    QString descrizione;
};

struct ColonnaGriglia {
    QString chiave;
    QString intestazione;
    bool quantita = true; // header centred, cells right-aligned starting at 0
};

struct RigaGriglia {
    QString chiave;
    QString didascalia;
};

struct StrutturaGriglia {
    LayoutGiacenze layout = LayoutGiacenze::NessunaVariante;
    std::vector<ColonnaGriglia> colonne;
    std::vector<RigaGriglia> righe;
    // -1 when missing; keys compare without regard to case.
    int colonna(const QString& chiave) const;
    int riga(const QString& chiave) const;
};

LayoutGiacenze layoutGiacenze(const QString& nomeSpec1, const QString& nomeSpec2);

StrutturaGriglia strutturaGriglia(LayoutGiacenze layout, const QString& nomeSpec1, const QString& nomeSpec2,
                                  const std::vector<Variante>& livello1, const std::vector<Variante>& livello2);

// One row of the stock query of a tab.
struct QuantitaGiacenza {
    QString spec1;
    QString spec2;
    double esistenza = 0;
    double ordinato = 0;
    QString udm;
};

struct CellaPiena {
    int riga = 0;
    int colonna = 0;
    double valore = 0;
    QString udm;
};

struct Riempimento {
    std::vector<CellaPiena> celle;
    QStringList avvisi;  // notices of stock whose variant pair has no cell
    bool errore = false; // one level: a level-1 code without a column
    QString codiceSenzaColonna;
};

// Where the quantities go. In the one-level layout stock without a level-1
// code gets a "||" column when the article has none (the structure grows);
// a level-1 code without a column ends the fill with `errore`.
Riempimento riempiGriglia(StrutturaGriglia& s, const std::vector<QuantitaGiacenza>& righe, bool avvisa,
                          const QString& nomeSpec1, const QString& nomeSpec2);

// The cells a save compares, in scan order (columns, then rows), with their
// variant pairs: two levels skip the caption column; one level takes the
// column key as the level-1 code; no variants adjust the "ESI" cell.
std::vector<CellaRettifica> celleRettifica(const StrutturaGriglia& s,
                                           const std::function<double(int riga, int colonna)>& caricata,
                                           const std::function<double(int riga, int colonna)>& nuova);

} // namespace bn

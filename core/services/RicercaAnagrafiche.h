#pragma once

#include <QList>
#include <QString>

#include <functional>

class QComboBox;

namespace bn {

namespace db {
class Connection;
class Recordset;
} // namespace db

// One match of a customer or supplier search: the text of the name list
// (surname, a blank and first name, trimmed) and of the key list at the same
// index ("store code|code").
struct VoceAnagrafica {
    QString nome;
    QString chiave;
    bool operator==(const VoceAnagrafica&) const = default;
};

// LeggiCliente: opens rs on the CLIFOR row of a store and code; true when it
// exists. Otherwise shows "Codice anagrafica inesistente" unless silenzioso
// and gives false.
bool LeggiCliente(db::Connection& conn, db::Recordset& rs, const QString& codice, const QString& codPV,
                  bool silenzioso);

// The matches of a search, ordered by surname and first name: kind "C"
// customers, "F" suppliers, "S" customers holding a further card (once
// each), any other kind all rows. A filter that is not empty keeps the rows
// whose surname, a blank and first name begin with it (without regard to
// case), or whose card number or code equals it. The filter is bound. ok
// becomes false when the query failed (ApriRecordset has reported it).
QList<VoceAnagrafica> TrovaAnagrafiche(db::Connection& conn, const QString& tipo, const QString& filtro,
                                       bool* ok = nullptr);

// CercaAnagrafica: empties the name list and the key list and fills them with
// the matches, in step; nothing is chosen afterwards.
void CercaAnagrafica(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                     const QString& filtro);

// The full list of a kind, read when it is first needed rather than when the
// window opens: both lists are emptied now (holding primaVoce ahead, when
// given) and the entries, as CercaAnagrafica reads them with no filter, come
// in the first time the operator opens or browses the name list (a click, the
// wheel, the arrow and page keys, F4; any key where the list completes or
// searches by itself), or when completaAnagrafiche asks for them. A search
// meanwhile (CercaAnagrafica) or another model put in the lists ends the wait
// without a read. conn must outlive the lists.
void AnagraficheAlBisogno(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                          const VoceAnagrafica* primaVoce = nullptr);

// The same wait with one entry chosen: the lists hold just the party of
// chiave ("store|code"), read by its key, and it is chosen with the name
// list's choice event, as an operator's click would. The whole list comes
// in as above, the party still chosen. A key of no party leaves the lists
// waiting empty, nothing chosen, and gives false.
bool AnagraficaSceltaAlBisogno(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                               const QString& chiave);

// Reads now the entries AnagraficheAlBisogno left waiting, for code that
// looks through the lists; nothing when none wait.
void completaAnagrafiche(QComboBox& nomi);

// Search as you type, for the text-change event of an editable name list:
// refills both lists from the text typed so far and, when something
// matches, completes the typed name with the first match and selects the
// part after the typed characters, so the next keystroke replaces it. On a
// customer box wired by collegaAnagrafiche (kinds "C" and "A") the match is
// a suggestion, chosen by Return, by leaving the box or from the list; a
// supplier box, or a box not wired so, chooses the first match at once.
// Each guards itself against the nested change events its own list
// changes raise. Kinds "C", "F" and "A" respectively.
void CercaClienteCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi);
void CercaFornitoreCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi);
void CercaAnagraficaCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi);

// The text of the chosen item of a key list; empty when nothing is chosen.
QString chiaveScelta(const QComboBox& chiavi);

// Wires an editable name list to its key list: what the operator types, and
// never a text the window sets, runs cerca (one of the searches above), and
// ends the choice made before; Return and leaving the box choose what the box
// shows (the suggestion, an entry of that name, or nobody); every choice of a
// name, the operator's or the window's, chooses the key at the same index
// and then runs scelta when given, as does a choice ended. The list's own
// completer is removed: the search completes the name itself.
void collegaAnagrafiche(QComboBox& nomi, QComboBox& chiavi, const std::function<void()>& cerca,
                        const std::function<void()>& scelta = {});

// Chooses now what a wired name list shows, as Return would.
void confermaAnagrafica(QComboBox& nomi);

// Chooses the entry at indice (-1: none) in both lists.
void scegliAnagrafica(QComboBox& nomi, QComboBox& chiavi, int indice);

} // namespace bn

#pragma once

#include "components/tabulix/ScreenField.h"
#include "components/tabulix/TabulixHelpers.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace bn {
class RuntimeError;
class stMultiButton;
}

namespace bn::db {
class Connection;
class Recordset;
}

namespace bn::tabulix {

// What the editor windows share: the field controls generated from the
// field descriptions (element 0 of each array a hidden template), their
// handlers, the four buttons, closing, and the reporting of failed writes.
class EditorCampi : public QDialog {
    Q_OBJECT
public:
    enum class Tipo { Text, NumericText, CurrencyText, DateText, Check, Combo };
    // One generated field control, in the order the window built them.
    struct Controllo {
        Tipo tipo;
        int indice;
        QString key;
        // What the control showed when the record was loaded; a column is
        // written only when its control shows something else.
        QString caricato;
    };

    explicit EditorCampi(QWidget* parent = nullptr);
    ~EditorCampi() override;

    // The arrays of field controls; element 0 is the template.
    QList<QLineEdit*> Text, NumericText, CurrencyText, DateText;
    QList<QCheckBox*> Check;
    QList<QComboBox*> Combo, ComboKeys;
    QList<QLabel*> Label;
    // Description labels are numbered from 2; a missing index is nullptr.
    QList<QLabel*> lbDesc;
    bn::stMultiButton* cmdNuovo = nullptr;
    bn::stMultiButton* cmdOK = nullptr;
    bn::stMultiButton* cmdElimina = nullptr;
    bn::stMultiButton* cmdFine = nullptr;

    // The field controls in the order they were built.
    const std::vector<Controllo>& controlli() const { return m_controlli; }
    // The text box of an array name ("Text", "NumericText" ...) and index.
    QLineEdit* casella(const QString& tipo, int indice) const;
    bool RecordChanged() const { return m_recordChanged; }
    // Whether the build failed (reported; the window then does not show).
    bool caricamentoFallito() const { return m_caricamentoFallito; }

    // The handlers of the field controls.
    void Modifica();
    void NascondiCampi();
    void LostFocus(Tipo tipo, int indice);
    void DblClick(Tipo tipo, int indice);
    void Check_Click(int indice);
    void Combo_Click(int indice);
    void cmdFine_Click();
    // Unload: asks when there are unsaved changes; false keeps the window.
    bool Form_Unload();

signals:
    void StartLock(QString& TableName, bool& Cancel);
    void BeforeDelete(bool& Cancel);
    void BeforeUpdate(bool& Cancel);
    void EndLock(QString& TableName);

protected:
    // The design of the window: size, the list's place and the buttons (twips).
    void creaPulsanti(int left);
    // Generates the field controls below the list, whose left, top, width and
    // height (twips) start the layout; returns the last row's top.
    int creaCampi(int listLeft, int listTop, int listWidth, int listHeight, bool seguiAbilitato);
    // Grows the window to hold the rows down to rowTop (twips).
    void adattaAltezza(int rowTop);
    // The kind and index of the control that shows the column, or none.
    bool trovaControllo(const QString& colonna, Tipo& tipo, int& indice) const;
    QWidget* widgetDi(Tipo tipo, int indice) const;
    ScreenField* campoDi(const QString& key) const;
    static QString nomeTipo(Tipo tipo);

    // Runs one step of a write; on failure shows its message and, when the
    // user chooses Retry, runs it again. False when it finally failed.
    bool passo(Operazione op, const std::function<void()>& step);
    void mostraErrore(Operazione op, int32_t numero, const QString& descrizione, bool& riprova);

    // The required fields: false (reported, focus on the field) when one is empty.
    bool controllaObbligatori();
    // Sets the columns of the row: on a new row every field, on a stored one
    // only those whose controls show something else than the record loaded,
    // each checked against what was read then (error 3197 when another
    // workstation changed it meanwhile).
    void scriviCampi(db::Recordset& rs, bool nuovo);
    // The column value a control's content stands for when written.
    QVariant valoreColonna(const Controllo& c) const;
    // The text (or state) a control shows, as compared at load and save.
    QString statoControllo(const Controllo& c) const;
    // Rewrites a control from its field's Value when the host changed it.
    void mostraDaValore(const Controllo& c);
    // Shows a record's values in the controls; the key controls named are
    // locked against typing.
    void mostraRecord(const std::function<QVariant(const QString&)>& colonna);

    // The frame both windows build in: busy pointer, title, then the
    // window's own steps; a failure is reported and leaves the window hidden.
    bool caricaFinestra(const std::function<void()>& costruisci);
    // Error 10010 when no control shows the table's key.
    void verificaControlloChiave() const;
    // The value of the control that shows the key: a text box's text as
    // typed, any other control's column value.
    QVariant valoreControlloChiave() const;
    // Before a new record: false when the user keeps unsaved changes.
    bool confermaPerdita() const;
    // The captions and description labels a new record shows.
    void mostraEtichette();
    // After a control got its default for a new record: shown, editable,
    // and its field's Value taken from it.
    void apriPerNuovo(Controllo& c, ScreenField& f);
    // The buttons and change flag once a record is shown (or a new one started).
    void prontoPerModifica(bool eliminabile);
    // Reads the table's row matching the condition (placeholders bound to
    // chiavi) into the controls; false when there is none.
    bool leggiRiga(const QString& dove, const QVariantList& chiavi);
    // Writes the controls to a new row, or to the one matching the condition,
    // in one transaction; completa may set more columns before the update.
    void scriviRiga(bool nuovo, const QString& dove, const std::function<QVariantList()>& chiavi,
                    const std::function<void(db::Recordset&)>& completa = {});
    // The save: required fields, BeforeUpdate, values the host changed, the
    // table lock, then each step (Retry repeats the failed one); fatto runs
    // when all succeeded. EndLock follows every save that got past BeforeUpdate.
    void salva(Operazione op, const QString& bloccoFallito, const std::vector<std::function<void()>>& passi,
               const std::function<void()>& fatto);
    // The deletion after the user confirms: lock, BeforeDelete, then the rows
    // matching the condition go in one transaction and fatto runs.
    void elimina(const QString& dove, const std::function<QVariantList()>& chiavi, const std::function<void()>& fatto);

    void setRecordChanged(bool v) { m_recordChanged = v; }
    bool eventFilter(QObject* obj, QEvent* event) override;
    void reject() override;

    db::Connection& connessione() const;
    QString m_keyControlName;
    int m_keyControlIndex = 0;
    // The two-key window's first-key control (locked on a shown record too).
    QString m_firstKeyControlName;
    int m_firstKeyControlIndex = 0;
    // While a record is being shown: numbers keep the form they were read in.
    bool m_caricando = false;
    bool m_caricamentoFallito = false;
    std::vector<Controllo> m_controlli;
    // The original values of the shown record, by column (lower case).
    QHash<QString, QVariant> m_originali;

private:
    QLineEdit* nuovaCasella(QList<QLineEdit*>& array, const QString& nome);
    static Tipo tipoCasella(const QLineEdit& box);
    void cercaDescrizione(ScreenField& f, QLineEdit* box, bool numerico);
    void controllaLimiti(ScreenField& f, QLineEdit* box, Tipo tipo);
    bool m_recordChanged = false;
    bool m_inUscita = false;
    bool m_scaricato = false;
};

// Shows a message box of the library: the plain system box.
int messaggio(const QString& testo, int pulsanti = 0, const QString& titolo = QString());
// Reports an error as "Errore: number - description".
void segnalaErrore(const RuntimeError& e);
// Runs step; an error it raises is reported and goes no further.
void riportaErrori(const std::function<void()>& step);

// Shows the busy pointer while it lives.
class Clessidra {
public:
    Clessidra();
    ~Clessidra();
    Clessidra(const Clessidra&) = delete;
    Clessidra& operator=(const Clessidra&) = delete;
};

} // namespace bn::tabulix

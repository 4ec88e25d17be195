/*
 * Carries out the tools of the configuration dialog: counter reset, backup reload, register test
 * and setup, drawer opening, image choice, VAT table and article lookup. installaStrumentiConfig
 * registers eseguiStrumento, which takes the name of a control or event and passes the dialog to
 * the matching function. Windows supplied from elsewhere come through the hooks held by
 * finestreStrumenti; a missing hook leads to a built-in replacement, a notice or no action,
 * depending on the tool. The register tools work on the values now in the dialog, saved or not,
 * and borrow the register globals for the length of a trial. The image tools share portaImmagine,
 * where an empty name in the result means that no image can be used.
 */
#include "config/StrumentiConfig.h"

#include "base/Globals.h"
#include "base/FileWriter.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "config/Periodiche.h"
#include "config/RegistroConfig.h"
#include "config/RepartiTotali.h"
#include "config/TastiPagine.h"
#include "config/frmConfig.h"
#include "config/frmDisplay.h"
#include "config/frmStampantiRistorazione.h"
#include "config/frmUtenti.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiziFinestre.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "register/Base.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "shell/AreaRights.h"
#include "shell/ShellWidgets.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <cmath>

namespace bn {
namespace {

// The answer chiedi takes as consent; any other one counts as a refusal.
constexpr int kSi = 6;

// Without a message object the answer is no, so a question that cannot be shown never lets an
// irreversible step through.
bool chiedi(const QString& testo, int pulsanti = 260) {
    return gMsg && gMsg->MsgBox(Traduci(testo), pulsanti) == kSi;
}

// An installed scegliFile hook takes the place of the Qt file dialog. Callers read an empty result
// as "nothing chosen" and stop there.
QString scegli(QWidget* owner, const QString& titolo, const QString& cartella, const QString& filtro) {
    if (finestreStrumenti().scegliFile)
        return finestreStrumenti().scegliFile(owner, titolo, cartella, filtro);
    return QFileDialog::getOpenFileName(owner, titolo, cartella, filtro);
}

void azzeramento(frmConfig&) {
    if (!chiedi(QStringLiteral("Confermi azzeramento annuale numeratori? (operazione irreversibile)")))
        return;
    // The connection is opened only after the confirmation and belongs to this function, separate
    // from the dialog's own one.
    db::Connection conn;
    if (!db::ApriConnessione(conn, gConnectionString, false)) return;
    // A failure that carries no message ends without a notice; only a result with text is shown.
    const RisultatoPeriodica r = azzeraNumeratori(conn, gOpAdmin, bloccoConAttesa());
    if (r.ok())
        avviso(Traduci(QStringLiteral("Numeratori azzerati")));
    else if (!r.messaggio.isEmpty())
        avviso(r.messaggio);
}

void caricaDati(frmConfig& f) {
    const QString file = scegli(&f, QStringLiteral("Caricamento backup progressivo"), f.lbBackupPath->text(),
                                QStringLiteral("backup progessivi (*.prg)"));
    if (file.isEmpty()) return;
    // From here on every way out has to call NascondiOccupato, the failed connection included, or
    // the busy sign stays up. The file is chosen before, so the sign does not cover the file
    // dialog.
    MostraOccupato();
    db::Connection conn;
    if (!db::ApriConnessione(conn, gConnectionString, false)) {
        NascondiOccupato();
        return;
    }
    const RisultatoPeriodica r = ricaricaBackup(conn, file, gOpAdmin, bloccoConAttesa(), [] { Attesa(0); });
    // The busy sign goes before either notice, because the notices wait for the operator.
    NascondiOccupato();
    if (r.ok())
        avviso(testoRicarica(r));
    else if (!r.messaggio.isEmpty())
        avviso(r.messaggio);
}

// The address and port of a network register, as the dialog shows them.
void copiaRete(frmConfig& f) {
    // Overwrites the globals without keeping the old values; the caller must have saved them, as
    // conRegistroDiProva does. The port is the leading number of the box: "9100 x" gives 9100, an
    // empty box gives 0.
    gIPRDC = f.txIP->text();
    gPortIPRDC = static_cast<int32_t>(std::lround(numeroAllInizio(f.txPort->text())));
}

// The register choice of the frame, as the test tries it.
SceltaRegistro sceltaDaProvare(const frmConfig& f) {
    // An empty selection becomes -1 for the model and 0 for the serial port, the values completa
    // refuses. Address and TCP port stay as typed text, so that completa can judge them.
    SceltaRegistro s;
    s.modo = 1;
    s.modello = f.lstModelli->currentIndex() >= 0 ? f.lstModelli->currentData().toInt() : -1;
    s.porta = f.lstCom->currentIndex() >= 0 ? f.lstCom->currentData().toInt() : 0;
    s.ip = f.txIP->text();
    s.portaIp = f.txPort->text();
    return s;
}

// Whether the choice names all its model is reached through: the serial
// port of a serial model, the address and TCP port of a network one.
bool completa(const SceltaRegistro& s) {
    // Model numbers start at 0, so only a negative one means that none is chosen.
    if (s.modello < 0) return false;
    switch (collegamentoModello(s.modello)) {
    case Collegamento::Seriale: return s.porta > 0;
    case Collegamento::Rete: return !s.ip.trimmed().isEmpty() && portaTcp(s.portaIp).has_value();
    // A model with no link needs neither port nor address: choosing it is enough.
    case Collegamento::Nessuno: break;
    }
    return true;
}

// Runs `usa` on a register of its own with the frame's choice, which is not
// saved yet: the till keeps the register it was saved with. The register
// globals the drivers read are the choice's meanwhile, and come back after.
template <typename F> void conRegistroDiProva(frmConfig& f, const SceltaRegistro& s, F&& usa) {
    // The three globals are copied before copiaRete and the port line below change them; taken
    // later, the copies would hold the trial's values and the till's settings would be lost.
    const QString ip = gIPRDC;
    const int32_t portaIp = gPortIPRDC;
    const int16_t porta = gPortaRDC;
    copiaRete(f);
    if (s.porta > 0) gPortaRDC = static_cast<int16_t>(s.porta);
    {
        // The inner block ends the trial register's life before the globals are restored and
        // before the till's register is set up on the serial port again. registerHost() is used
        // unchecked here, so callers must have made sure it exists.
        RegCassa prova(registerHost()->comm1());
        prova.fNoTest = gNoTestRDC;
        if (s.porta > 0) prova.setComPort(static_cast<int16_t>(s.porta));
        // A driver that cannot reach its port is a register that does not answer.
        try {
            prova.setModelloRegistratore(s.modello);
            // Without a driver `usa` is not run at all, and after a RuntimeError it may have run
            // only in part. Callers must therefore start their result variables at the value that
            // means failure.
            if (prova.driver()) usa(prova);
        } catch (const RuntimeError&) {
        }
    }
    // The restore has to precede the step below, which reads gPortaRDC. With port 1 saved and port
    // 3 tried, the global is 3 during the trial and 1 again when the till's register gets it.
    gIPRDC = ip;
    gPortIPRDC = portaIp;
    gPortaRDC = porta;
    // The trial had the serial port the till's register talks through: the
    // till's register takes it back as saved.
    RegCassa* cassa = registerHost()->reg();
    // Nothing is reapplied unless both the tried model and the till's model are serial: a network
    // trial never took the port, and a till on the network does not use it.
    if (collegamentoModello(s.modello) == Collegamento::Seriale && cassa && cassa->driver() &&
        collegamentoModello(cassa->ModelloRegistratore()) == Collegamento::Seriale) {
        cassa->setComPort(gPortaRDC);
        // Sets the model the register already has, after the port, in the same order as for the
        // trial register.
        cassa->setModelloRegistratore(cassa->ModelloRegistratore());
    }
}

void testConnessione(frmConfig& f) {
    const SceltaRegistro s = sceltaDaProvare(f);
    // Without a model, or without the port or address it is reached
    // through, there is nothing to try: the one clear notice says what to
    // choose.
    if (!completa(s) || !registerHost()) {
        avviso(Traduci(testoErroreConnessione(s)));
        return;
    }
    // Stays false when the trial finds no driver or the driver throws, so both cases end in the
    // "not connected" notice.
    bool connesso = false;
    // An RT printer run without the RT mode stores its receipts without
    // closure and serial number: returns and voids of them then fail.
    bool rt = false;
    conRegistroDiProva(f, s, [&connesso, &rt, &f](RegCassa& reg) {
        // Zero is the answer of a connected register; every other value counts as not connected.
        connesso = reg.VerificaRegistratoreConnesso() == 0;
        // The RT question is put only to a connected register and only while the box is unticked.
        // If the exchange does not end in Fatto, whatever was left in `rt` is dropped, so no
        // warning rests on a failed answer.
        if (connesso && !f.ckRT->isChecked() && reg.RispostaRT(rt) != rdc::Fatto) rt = false;
    });
    if (!connesso) {
        avviso(Traduci(testoErroreConnessione(s)));
        return;
    }
    QString testo = Traduci(QStringLiteral("Il registratore risulta correttamente connesso"));
    if (rt && !f.ckRT->isChecked())
        testo += QStringLiteral("\n\n") +
                 Traduci(QStringLiteral("Il registratore risponde di essere un registratore telematico (RT), ma la "
                                        "casella \"RT\" accanto al tipo di registratore non è spuntata: spuntarla e "
                                        "salvare, altrimenti scontrini, resi e annulli non riportano numero di "
                                        "chiusura e matricola."));
    avviso(testo);
}

void aperturaCassetto(frmConfig& f) {
    RegCassa* reg = registerHost() ? registerHost()->reg() : nullptr;
    // Past this line registerHost() is known to exist, which conRegistroDiProva relies on.
    if (!reg) return;
    SceltaRegistro s = sceltaDaProvare(f);
    // An incomplete choice ends silently here, while testConnessione tells the operator what to
    // choose.
    if (!completa(s)) return;
    // The drawer reports nothing, a driver's failure neither. The till's
    // own register opens it when it is the one chosen; another, not saved
    // yet, is tried on a register of its own, as the test does.
    if (!registroDaRiapplicare(s, reg)) {
        try {
            reg->InviaAperturaCassetto();
        } catch (const RuntimeError&) {
        }
        return;
    }
    conRegistroDiProva(f, s, [](RegCassa& prova) { prova.InviaAperturaCassetto(); });
}

// Waits up to 3 seconds for the exchange to be free, asking again each
// 0.2 s, then once more.
bool attendiScambio() {
    // The limit is checked between attempts, so at 0.2 s a wait there are about 15 of them, and a
    // slow attempt can run past the 3 seconds.
    QElapsedTimer t;
    t.start();
    int16_t n = gNumeroRDC;
    while (!ApriScontrino(n) && t.elapsed() < 3000)
        Attesa(20);
    n = gNumeroRDC;
    // The result is that of this last call alone, made with the number read afresh from
    // gNumeroRDC, whether the loop ended by success or by time.
    return ApriScontrino(n);
}

void configuraRegistratore(frmConfig& f) {
    // The loop goes on until the exchange is free or the operator declines to retry. The busy sign
    // is taken down for the question and put back only for another wait.
    while (!attendiScambio()) {
        NascondiOccupato();
        if (!chiedi(QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il "
                                   "programma Tillbox2 e il registratore. Ritento?"),
                    4)) {
            avviso(Traduci(QStringLiteral("Impossibile inviare dati di configurazione")));
            return;
        }
        MostraOccupato();
    }
    // The rows come from the boxes as they stand now, so store data not yet saved is sent too.
    const QStringList righe =
        righeIntestazione(f.txRigaMarchio->text(), f.txRagSoc->text(), f.txIndirizzo->text(), f.txCAP->text(),
                          f.txCitta->text(), f.txTel->text(), f.txFax->text(), f.txPIVA->text());
    try {
        // A configuration row travels as a receipt row with quantity, price, discount and
        // description left blank: only the code and the text carry meaning. The variables are
        // local to each call, so nothing passes from one row to the next.
        const auto scrivi = [](int32_t codice, const QString& testo) {
            int16_t n = gNumeroRDC;
            float q = 0, sconto = 0;
            Currency prezzo;
            QString descrizione, t = testo;
            ScriviRigaScontrino(n, q, prezzo, sconto, descrizione, codice, t);
        };
        // The row with code 9 goes first and without text, then one row with code 10 for each
        // heading line. With no heading lines, the code 9 row is still sent and the exchange
        // closed.
        scrivi(9, QString());
        for (const QString& r : righe)
            scrivi(10, r);
        int16_t n = gNumeroRDC;
        ChiudiScontrino(n);
    } catch (const RuntimeError& e) {
        // The exchange was opened by attendiScambio and a failed write leaves it unfinished; it is
        // abandoned before the notice, so that it is not held while the operator reads.
        AbbandonaScontrino();
        avviso(e.description());
    }
    NascondiOccupato();
}

void sceltaImmagineTasto(frmConfig& f) {
    const QString scelto = scegli(&f, QStringLiteral("selezione immagine"), QString(),
                                  QStringLiteral("File immagine (*.bmp *.jpg *.gif)"));
    if (scelto.isEmpty()) return;
    const QPixmap p(scelto);
    // A file Qt cannot read as an image is dropped without a notice, before the preview or the box
    // has changed.
    if (p.isNull()) return;
    // The preview is shown before the copy is tried, so a failed copy has to take it back below.
    f.cmdKey->setInsidePicture(p);
    const RisultatoImmagine r = portaImmagine(scelto, gDataPath, [] {
        return chiedi(QStringLiteral(
            "Il file esiste già nella cartella 'immagini' del server. Si desidera sovrascriverlo?"));
    });
    // An empty name means the image did not reach the data folder: the placeholder picture
    // replaces the preview and txImgPath keeps its earlier text. A refused overwrite still returns
    // a name, that of the file already there.
    if (r.nome.isEmpty()) {
        f.cmdKey->setInsidePicture(QPixmap(cartellaProgramma() + QStringLiteral("/empty.gif")));
        return;
    }
    f.txImgPath->setText(r.nome);
}

// `i` indexes both cmdPag and txImgPag without a check; eseguiStrumento lets only 0 to 7 through.
void sceltaImmaginePagina(frmConfig& f, int i) {
    // The start folder is joined by plain concatenation, so gDataPath must end with a separator:
    // "/dati/" gives "/dati/immagini".
    const QString scelto =
        scegli(&f, QStringLiteral("Selezione immagine pagina tasti rapidi"),
               gDataPath + QStringLiteral("immagini"), QStringLiteral("Immagini (*.bmp *.jpg *.gif)"));
    if (scelto.isEmpty()) return;
    const QPixmap p(scelto);
    if (p.isNull()) {
        avviso(Traduci(QStringLiteral("Immagine non valida")));
        return;
    }
    stMultiButton* anteprima = f.cmdPag[static_cast<size_t>(i)];
    anteprima->setInsidePicture(p);
    const RisultatoImmagine r = portaImmagine(scelto, gDataPath, [] {
        return chiedi(QStringLiteral(
            "Il file esiste già nella cartella 'immagini' del server. Si desidera sovrascriverlo?"));
    });
    if (r.nome.isEmpty()) {
        // The preview is emptied, not put back to the earlier image, while the box keeps the name
        // it had.
        anteprima->setInsidePicture(QPixmap());
        return;
    }
    f.txImgPag[static_cast<size_t>(i)]->setText(r.nome);
}

// The VAT table in the table editor: code, description, rate and the
// e-invoice nature from its list; the fourth column stays hidden.
void tabellaIva(frmConfig& f) {
    // This connection only proves that the database can be opened. It is closed at once, since the
    // editor is given the connection string and not this object.
    db::Connection conn;
    if (!db::ApriConnessione(conn, gConnectionString, true)) return;
    conn.close();
    tabulix::bnvTblMngNL editor;
    editor.setConnectionString(gConnectionString);
    editor.setKeyFieldName(QStringLiteral("IV_CODICE"));
    editor.setTableName(QStringLiteral("IVA"));
    editor.FormIcon = f.windowIcon();
    editor.setDialogTitle(QStringLiteral("Gestione tabella IVA"));
    editor.setListField(QStringLiteral("IV_DESCRIZIONE"));
    // When the fields cannot be read the editor is not shown, but the dialog still reloads its VAT
    // data below.
    if (editor.ReadTableFields()) {
        tabulix::ScreenFields& campi = editor.getScreenFields();
        const char* didascalie[] = {"codice", "descrizione", "aliquota"};
        // The editor's fields count from 1 and the captions from 0, hence i - 1. Each group of
        // columns is checked against Count(), so a table with fewer columns is still shown.
        for (int i = 1; i <= 3 && i <= campi.Count(); ++i)
            campi.Item(i).Description = Traduci(QString::fromLatin1(didascalie[i - 1]));
        if (campi.Count() >= 4) campi.Item(4).Visible = false;
        if (campi.Count() >= 5) {
            tabulix::ScreenField& natura = campi.Item(5);
            natura.Description = Traduci(QStringLiteral("natura"));
            // The nature may stay blank, so a rate that needs none can be stored.
            natura.CannotBeEmpty = false;
            natura.ConnectTable = QStringLiteral("NATURA");
            natura.ConnectType = tabulix::ctCombo;
            natura.ConnectKeyFieldName = QStringLiteral("NA_CODICE");
            // An SQL expression stands in for a field name: a row with code "X" and description
            // "Y" is listed as "X Y".
            natura.ConnectDescriptionFieldName = QStringLiteral("NA_CODICE || ' ' || NA_DESCRIZIONE");
            natura.DescriptionFieldIndex = 1;
            natura.FieldSize = 50;
        }
        editor.ShowTable(1);
    }
    f.ricaricaIva();
    RinfrescaForm(f);
}

// Leaving the code box looks the article up on the dialog's connection
// and fills the key from it; a comment key is typed by hand.
void cercaArticoloTasto(frmConfig& f) {
    db::Connection* conn = f.connessione();
    if (!conn || !conn->isOpen()) {
        avviso(Traduci(
            QStringLiteral("Impossibile connettersi al database. Rivedere i dati di configurazione")));
        return;
    }
    // The trimmed text is written back first, so the box and the search use the same code.
    f.txCodArt->setText(f.txCodArt->text().trimmed());
    QString codice = f.txCodArt->text();
    // An empty code or the comment marker, in upper or lower case, leaves the other boxes as they
    // are, which keeps a description typed by hand.
    if (codice.isEmpty() || codice.toUpper() == u"*COMMENTO*") return;
    try {
        db::Recordset rs;
        QString s1, s2;
        double quantita = 1;
        bool silenzioso = false;
        // When the search gives no article the focus returns to the code box and the key's other
        // boxes keep their content.
        if (!CercaArticolo(*conn, rs, codice, s1, s2, quantita, false, silenzioso)) {
            f.txCodArt->setFocus();
            return;
        }
        // The box takes the code of the record found, which replaces what was typed.
        f.txCodArt->setText(rs.text(QStringLiteral("AR_CODICE")));
        f.txDesArt->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        f.txDesTasArt->setText(rs.text(QStringLiteral("AR_DESBREVE")));
        f.txPrezzo->setText(Format(rs.currency(QStringLiteral("AR_PREZZO")), gFormatoValuta));
        const int reparto =
            f.cbRepTasto->findData(static_cast<int>(rs.integer(QStringLiteral("AR_REPARTO"))));
        // A department absent from the list leaves the present selection alone; setting -1 would
        // clear it.
        if (reparto >= 0) f.cbRepTasto->setCurrentIndex(reparto);
    } catch (const RuntimeError& e) {
        MsgBoxSistema(Traduci(QStringLiteral("Errore")) + QLatin1Char(' ') + QString::number(e.number()) +
                      QStringLiteral(": ") + e.description() +
                      QStringLiteral(") in procedure txCodArt_LostFocus"));
    }
}

void scegliArticoloTasto(frmConfig& f) {
    if (!finestreStrumenti().scegliArticolo) return;
    // The code is kept before the window opens, because that window receives the dialog itself; an
    // empty choice puts it back.
    const QString prima = f.txCodArt->text();
    const QString scelto = finestreStrumenti().scegliArticolo(&f);
    if (scelto.isEmpty()) {
        f.txCodArt->setText(prima);
    } else {
        f.txCodArt->setText(scelto);
        // A chosen code goes through the same lookup as a typed one, so both fill the key alike.
        cercaArticoloTasto(f);
        f.txPrezzo->setFocus();
    }
    RinfrescaForm(f);
}

void apri(const std::function<void(QWidget*)>& finestra, frmConfig& f) {
    if (finestra)
        finestra(&f);
    else
        avviso(Traduci(QStringLiteral("Funzione non ancora disponibile")));
}

} // namespace

FinestreStrumenti& finestreStrumenti() {
    // One set of hooks lives for the whole run, created empty at first use. The reference is to
    // that set, so callers see a later replacement and must test a hook before calling it.
    static FinestreStrumenti f;
    return f;
}

void impostaFinestreStrumenti(FinestreStrumenti finestre) {
    // The whole set is replaced: a hook left empty in the argument becomes empty here, even if one
    // was installed before.
    finestreStrumenti() = std::move(finestre);
}

// Gives from none to six rows, in fixed order; a field with nothing but blanks adds no row, so no
// empty line reaches the register.
QStringList righeIntestazione(const QString& marchio, const QString& ragSoc, const QString& indirizzo,
                              const QString& cap, const QString& citta, const QString& tel,
                              const QString& fax, const QString& piva) {
    QStringList out;
    const QString m = marchio.trimmed(), r = ragSoc.trimmed(), i = indirizzo.trimmed(), c = cap.trimmed(),
                  ci = citta.trimmed(), t = tel.trimmed(), fx = fax.trimmed(), p = piva.trimmed();
    if (!m.isEmpty()) out << m;
    if (!r.isEmpty()) out << r;
    if (!i.isEmpty()) out << i;
    // The outer trim removes the joining blank when one part is missing: postcode "00100" without
    // a city gives "00100".
    if (!c.isEmpty() || !ci.isEmpty()) out << (c + QLatin1Char(' ') + ci).trimmed();
    if (!t.isEmpty() || !fx.isEmpty()) {
        QString riga;
        // Each part ends with a blank that separates it from the next, and the last one is
        // trimmed: "1" and "2" give "tel.: 1 fax: 2", a fax alone gives "fax: 2".
        if (!t.isEmpty()) riga += QStringLiteral("tel.: ") + t + QLatin1Char(' ');
        if (!fx.isEmpty()) riga += QStringLiteral("fax: ") + fx + QLatin1Char(' ');
        out << riga.trimmed();
    }
    if (!p.isEmpty()) out << QStringLiteral("P.IVA: ") + p;
    return out;
}

// Brings a chosen image into the 'immagini' folder under the data path and returns the bare name
// to store. The name is empty on each failure and filled in the other cases, so callers need to
// test only the name. `sovrascrivi` is called only when a file of that name is already there.
RisultatoImmagine portaImmagine(const QString& scelto, const QString& dataPath,
                                const std::function<bool()>& sovrascrivi) {
    // Backslashes are turned first, so a Windows path such as "C:\foto\a.jpg" gives "a.jpg" on
    // systems where the backslash is no separator too.
    const QString nome = QFileInfo(QString(scelto).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (!fileImmagine(dataPath, nome)) return {EsitoImmagine::NomeNonValido, QString()};
    const QString dati = QDir::cleanPath(dataPath);
    const QString percorso = QDir::cleanPath(QFileInfo(scelto).absoluteFilePath());
    // The added slash makes the match end at a folder border: with data in "/dati",
    // "/dati/immagini/a.jpg" matches and "/dati2/a.jpg" does not. A file already inside is not
    // copied, which also avoids copying it onto itself.
    if (percorso.startsWith(dati + QLatin1Char('/'), Qt::CaseInsensitive))
        return {EsitoImmagine::GiaNellaCartella, nome};
    const QString cartella = dati + QStringLiteral("/immagini");
    const QString destinazione = cartella + QLatin1Char('/') + nome;
    const bool esiste = QFileInfo::exists(destinazione);
    if (esiste) {
        // A refusal is no failure: the stored file stays untouched and its name is returned for
        // use.
        if (!sovrascrivi()) return {EsitoImmagine::TenutaEsistente, nome};
        if (!QFileInfo(cartella).isWritable()) {
            avviso(Traduci(QStringLiteral("Non si possiedono i permessi necessari per eliminare il file "
                                          "esistente o il file è in uso")));
            return {EsitoImmagine::NonCancellabile, QString()};
        }
    }
    // The old image is replaced only by a whole copy.
    if (!copyWholeFile(scelto, destinazione, FileAccess::Default, nullptr, esiste)) {
        avviso(Traduci(QStringLiteral("La cartella 'immagini' sul server non esiste o non si possiedono i "
                                      "permessi necessari per scrivervi")));
        return {EsitoImmagine::NonCopiabile, QString()};
    }
    return {EsitoImmagine::Copiata, nome};
}

// Names are compared exactly, case included, and an unknown one ends in the "not available"
// notice. A new tool needs its own branch here.
void eseguiStrumento(frmConfig& f, const QString& p) {
    if (p == u"cmdOperatori") {
        frmUtenti u;
        u.exec();
    } else if (p == u"cmdAzzeramentiAnnuali") {
        azzeramento(f);
    } else if (p == u"cmdCaricaDati") {
        caricaDati(f);
    } else if (p == u"cmdCTest") {
        testConnessione(f);
    } else if (p == u"cmdAperturaCassetto") {
        aperturaCassetto(f);
    } else if (p == u"cmdConfReg") {
        configuraRegistratore(f);
    } else if (p == u"cmdTabIva") {
        // An installed editor takes precedence; the built-in table is used only without one.
        if (finestreStrumenti().editorIva)
            finestreStrumenti().editorIva(&f);
        else
            tabellaIva(f);
    } else if (p == u"cmdGestioneBuoniPasto") {
        apri(finestreStrumenti().buoniPasto, f);
    } else if (p == u"cmdStampeMemoriaFiscale") {
        apri(finestreStrumenti().memoriaFiscale, f);
        RinfrescaForm(f);
    } else if (p == u"cmdConfiguraDisplay") {
        frmDisplay d;
        d.exec();
    } else if (p == u"cmdStampantiRistorazione") {
        frmStampantiRistorazione s;
        s.exec();
        RinfrescaForm(f);
    } else if (p == u"txCodArt_LostFocus") {
        cercaArticoloTasto(f);
    } else if (p == u"txCodArt_DblClick") {
        scegliArticoloTasto(f);
    } else if (p == u"txImgPath_DblClick") {
        f.txImgPath->clear();
        // Clearing the path from code is a change to the key too, so its confirm button is enabled
        // here.
        f.cmdOKTasto->setEnabled(true);
    } else if (p == u"cmdBrowse") {
        sceltaImmagineTasto(f);
    } else if (p.startsWith(u"cmdScegliImg_")) {
        // The prefix is 13 characters long, so "cmdScegliImg_3" gives 3. The range check protects
        // the arrays of eight pages, and a number outside it is ignored.
        const int i = p.mid(13).toInt();
        if (i >= 0 && i < 8) sceltaImmaginePagina(f, i);
    } else {
        avviso(Traduci(QStringLiteral("Funzione non ancora disponibile")));
    }
}

void installaStrumentiConfig() {
    // Nothing here calls eseguiStrumento directly; this registration is its only link to the
    // dialog.
    impostaStrumentoConfig(eseguiStrumento);
}

} // namespace bn

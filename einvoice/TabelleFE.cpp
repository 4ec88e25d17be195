/*
 * Holds the shared e-invoice code lists and fills them from two sources: tables compiled into the
 * program, and two CSV files in the data folder. A load first puts a fresh, empty collection
 * behind each global pointer, then matches the compiled tables to the globals by name, and last
 * reads countries and provinces through a small field reader. The order matters, because the
 * filling steps dereference the pointers that the first step sets. Installing the shipped CSV
 * files is a separate call, which has to come before a load if that load is to see them.
 */
#include "einvoice/TabelleFE.h"

#include "core/ProgramState.h"
#include "core/services/ServiceSupport.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace bn::fe {

// This pointer and the ones below are null until CaricaTabelleFE has run once, so code that may
// run earlier has to test them, as descrizioneCodiceFE does. A load replaces them without a lock,
// so it must not overlap with readers on other threads.
std::shared_ptr<StringEnumCollection> colTipoDocumento;
std::shared_ptr<StringEnumCollection> colNatura;
std::shared_ptr<StringEnumCollection> colEsigibilitaIVA;
std::shared_ptr<StringEnumCollection> colSocioUnico;
std::shared_ptr<StringEnumCollection> colStatoLiquidazione;
std::shared_ptr<StringEnumCollection> colRegimeFiscale;
std::shared_ptr<StringEnumCollection> colTipoRitenuta;
std::shared_ptr<StringEnumCollection> colTipoCassa;
std::shared_ptr<StringEnumCollection> colCodiceTipo;
std::shared_ptr<StringEnumCollection> colTipoCessionePrestazione;
std::shared_ptr<StringEnumCollection> colCondizioniPagamento;
std::shared_ptr<StringEnumCollection> colModalitaPagamento;
std::shared_ptr<StringEnumCollection> colCausalePagamento;
std::shared_ptr<StringEnumCollection> colTipoScontoMaggiorazione;
std::shared_ptr<StringEnumCollection> colTipoResa;
// Unlike the lists above, this one and colProvince have no compiled entries: after a load they
// hold only what the CSV files gave, and may be empty.
std::shared_ptr<StringEnumCollection> colPaesi;
std::shared_ptr<StringEnumCollection> colProvince;

namespace {

// One code with its text. Both pointers refer to string literals, which live as long as the
// program, so nothing here owns or frees them.
struct Voce {
    const char* key;
    const char* description;
};
// A compiled list waiting to be copied into the collection of the same name.
struct Fissa {
    // Must equal a name in listeFE() exactly, case included. CaricaTabelleFE joins the two tables
    // on it, and a name without a partner is passed over with no error.
    const char* nome;
    std::vector<Voce> voci;
};

// The fixed lists, in the order they are built; texts as the exchange
// system's own tables give them, oddities included.
const std::vector<Fissa>& listeFisse() {
    // Built on the first call and kept, so later loads copy from the same table. A code must not
    // occur twice within one list: these entries go straight to Add, without the duplicate test
    // that leggiListaCsv makes for file records.
    static const std::vector<Fissa> liste = {
    {"colTipoDocumento", {
        {"TD01", "Fattura"},
        {"TD04", "Nota di credito"},
        {"TD05", "Nota di debito"},
        {"TD07", "Fattura semplificata"},
        {"TD08", "Nota di Credito semplificata"},
        {"TD16", "integrazione fattura reverse charge interno"},
        {"TD17", "integrazione/autofattura per acquisto servizi dall'estero"},
        {"TD18", "integrazione per acquisto di beni intracomunitari"},
        {"TD19", "integrazione/autofattura per acquisto di beni ex art.17 c.2 DPR 633/72"},
        {"TD20", "autofattura per regolarizzazione e integrazione delle fatture (ex art.6 c.8 d.lgs. 471/97 o art.46 c.5 D.L. 331/93)"},
        {"TD21", "autofattura per splafonamento"},
        {"TD22", "estrazione beni da Deposito IVA"},
        {"TD23", "estrazione beni da Deposito IVA con versamento dell'IVA"},
        {"TD24", "fattura differita di cui all'art. 21, comma 4, lett. a)"},
        {"TD25", "fattura differita di cui all'art. 21, comma 4, terzo periodo lett. b)"},
        {"TD26", "cessione di beni ammortizzabili e per passaggi interni (ex art.36 DPR 633/72)"},
        {"TD27", "fattura per autoconsumo o per cessioni gratuite senza rivalsa"},
    }},
    {"colNatura", {
        {"N1", "escluse ex art.15"},
        {"N2", "non soggette"},
        {"N2.1", "non soggette ad IVA ai sensi degli artt. da 7 a 7-septies del DPR 633/72"},
        {"N2.2", "non soggette - altri casi"},
        {"N3", "non imponibili"},
        {"N3.1", "non imponibili - esportazioni"},
        {"N3.2", "non imponibili - cessioni intracomunitarie"},
        {"N3.3", "non imponibili - cessioni verso San Marino"},
        {"N3.4", "non imponibili - operazioni assimilate alle cessioni all'esportazione"},
        {"N3.5", "non imponibili - a seguito di dichiarazioni d'intento"},
        {"N3.6", "non imponibili - altre operazioni che non concorrono alla formazione del plafond"},
        {"N4", "esenti"},
        {"N5", "regime del margine / IVA non esposta in fattura"},
        {"N6", "inversione contabile"},
        {"N6.1", "inversione contabile - cessione di rottami e altri materiali di recupero"},
        {"N6.2", "inversione contabile - cessione di oro e argento puro"},
        {"N6.3", "inversione contabile - subappalto nel settore edile"},
        {"N6.4", "inversione contabile - cessione di fabbricati"},
        {"N6.5", "inversione contabile - cessione di telefoni cellulari"},
        {"N6.6", "inversione contabile - cessione di prodotti elettronici"},
        {"N6.7", "inversione contabile - prestazioni comparto edile e settori connessi"},
        {"N6.8", "inversione contabile - operazioni settore energetico"},
        {"N6.9", "inversione contabile - altri casi"},
        {"N7", "IVA assolta in altro stato UE"},
    }},
    {"colEsigibilitaIVA", {
        {"I", "IVA ad esigibilità immediata"},
        {"D", "IVA ad esigibilità differita"},
        {"S", "scissione dei pagamenti (Split Payment)"},
    }},
    {"colSocioUnico", {
        {"SU", "socio unico"},
        {"SM", "più soci"},
    }},
    {"colStatoLiquidazione", {
        {"LN", "NON in liquidazione"},
        {"LS", "in liquidazione"},
    }},
    {"colRegimeFiscale", {
        {"RF01", "Ordinario"},
        {"RF02", "Contribuenti minimi (art. 1, c.96-117, L. 244/2007)"},
        {"RF04", "Agricoltura e attività connesse e pesca"},
        {"RF05", "Vendita sali e tabacchi (art. 74, c.1, D.P.R."},
        {"RF06", "Commercio dei fiammiferi (art. 74, c.1, D.P.R."},
        {"RF07", "Editoria (art. 74, c.1, D.P.R. 633/1972)"},
        {"RF08", "Gestione di servizi di telefonia pubblica "},
        {"RF09", "Rivendita di documenti di trasporto pubblico e di sosta (art. 74, c.1, D.P.R. 633/1972)"},
        {"RF10", "Intrattenimenti, giochi e altre attività di cui alla tariffa allegata al D.P.R. n. 640/72"},
        {"RF11", "Agenzie di viaggi e turismo (art. 74-ter, D.P.R.633/1972)"},
        {"RF12", "Agriturismo (art. 5, c.2, L. 413/1991)"},
        {"RF13", "Vendite a domicilio (art. 25-bis, c.6, D.P.R.600/1973)"},
        {"RF14", "Rivendita di beni usati, di oggetti d’arte, d’antiquariato o da collezione (art. 36, D.L. 41/1995)"},
        {"RF15", "Agenzie di vendite all’asta di oggetti d’arte, antiquariato o da collezione (art. 40-bis, D.L. 41/1995)"},
        {"RF16", "IVA per cassa P.A. (art. 6, c.5, D.P.R. 633/1972);"},
        {"RF17", "IVA per cassa (art. 32-bis, D.L. 83/2012);"},
        {"RF18", "Altro"},
        {"RF19", "Forfettario (art.1, c. 54-89, L. 190/2014)"},
    }},
    {"colTipoRitenuta", {
        {"RT01", "Persone fisiche"},
        {"RT02", "Persone giuridiche"},
    }},
    {"colTipoCassa", {
        {"TC01", "Cassa Nazionale Previdenza e Assistenza Avvocati e Procuratori Legali"},
        {"TC02", "Cassa Previdenza Dottori Commercialisti"},
        {"TC03", "Cassa Previdenza e Assistenza Geometri"},
        {"TC04", "Cassa Nazionale Previdenza e Assistenza Ingegneri e Architetti Liberi Professionisti"},
        {"TC05", "Cassa Nazionale del Notariato"},
        {"TC06", "Cassa Nazionale Previdenza e Assistenza Ragionieri e Periti Commerciali"},
        {"TC07", "Ente Nazionale Assistenza Agenti e Rappresentanti di Commercio(ENASARCO)"},
        {"TC08", "Ente Nazionale Previdenza e Assistenza Consulenti del Lavoro(ENPACL)"},
        {"TC09", "Ente Nazionale Previdenza e Assistenza Medici (ENPAM)"},
        {"TC10", "Ente Nazionale Previdenza e Assistenza Farmacisti (ENPAF)"},
        {"TC11", "Ente Nazionale Previdenza e Assistenza Veterinari (ENPAV)"},
        {"TC12", "Ente Nazionale Previdenza e Assistenza Impiegati dell 'Agricoltura (ENPAIA)"},
        {"TC13", "Fondo Previdenza Impiegati Imprese di Spedizione e Agenzie Marittime"},
        {"TC14", "Istituto Nazionale Previdenza Giornalisti Italiani (INPGI)"},
        {"TC15", "Opera Nazionale Assistenza Orfani Sanitari Italiani (ONAOSI)"},
        {"TC16", "Cassa Autonoma Assistenza Integrativa Giornalisti Italiani (CASAGIT)"},
        {"TC17", "Ente Previdenza Periti Industriali e Periti Industriali Laureati (EPPI)"},
        {"TC18", "Ente Previdenza e Assistenza Pluricategoriale (EPAP)"},
        {"TC19", "Ente Nazionale Previdenza e Assistenza Biologi (ENPAB)"},
        {"TC20", "Ente Nazionale Previdenza e Assistenza Professione Infermieristica (ENPAPI)"},
        {"TC21", "Ente Nazionale Previdenza e Assistenza Psicologi (ENPAP)"},
        {"TC22", "INPS"},
    }},
    {"colCodiceTipo", {
        {"EAN", "EAN"},
        {"SSC", "SSC"},
        {"TARIC", "TARIC"},
        {"CPV", "CPV"},
        {"Codice Art. fornitore", "Codice Art. fornitore"},
        {"Codice Art. cliente", "Codice Art. cliente"},
    }},
    {"colTipoCessionePrestazione", {
        {"SC", "Sconto"},
        {"PR", "Premio"},
        {"AB", "Abbuono"},
        {"AC", "Spesa accessoria"},
    }},
    {"colCondizioniPagamento", {
        {"TP01", "Pagamento a rate"},
        {"TP02", "Pagamento completo"},
        {"TP03", "Pagamento in acconto"},
    }},
    {"colModalitaPagamento", {
        {"MP01", "contanti"},
        {"MP02", "assegno"},
        {"MP03", "assegno circolare"},
        {"MP04", "contanti presso Tesoreria"},
        {"MP05", "bonifico"},
        {"MP06", "vaglia cambiario"},
        {"MP07", "bollettino bancario"},
        {"MP08", "carta di pagamento"},
        {"MP09", "RID"},
        {"MP10", "RID utenze"},
        {"MP11", "RID veloce"},
        {"MP12", "Riba"},
        {"MP13", "MAV"},
        {"MP14", "quietanza erario stato"},
        {"MP15", "giroconto su conti di contabilità speciale"},
        {"MP16", "domiciliazione bancaria"},
        {"MP17", "domiciliazione postale"},
        {"MP18", "bollettino di c/c postale"},
        {"MP19", "SEPA Direct Debit"},
        {"MP20", "SEPA Direct Debit CORE"},
        {"MP21", "SEPA Direct Debit B2B"},
        {"MP22", "Trattenuta su somme già riscosse"},
        {"MP23", "PagoPA"},
    }},
    {"colCausalePagamento", {
        {"A", "Prestazioni di lavoro autonomo rientranti nell’esercizio di arte o professione abituale."},
        {"B", "Utilizzazione economica, da parte dell’autore o dell’inventore, di opere dell’ingegno, di brevetti industriali e di processi, formule o informazioni relativi a esperienze acquisite in campo industriale, commerciale o scientifico."},
        {"C", "Utili derivanti da contratti di associazione in partecipazione e da contratti di cointeressenza, quando l’apporto è costituito esclusivamente dalla prestazione di lavoro."},
        {"D", "Utili spettanti ai soci promotori e ai soci fondatori delle società di capitali."},
        {"E", "Levata di protesti cambiari da parte dei segretari comunali."},
        {"G", "Indennità corrisposte per la cessazione di attività sportiva professionale."},
        {"H", "Indennità corrisposte per la cessazione dei rapporti di agenzia delle persone fisiche e delle società di persone, con esclusione delle somme maturate entro il 31.12.2003, già imputate per competenza e tassate come reddito d’impresa."},
        {"I", "Indennità corrisposte per la cessazione da funzioni notarili."},
        {"L", "Utilizzazione economica, da parte di soggetto diverso dall’autore o dall’inventore, di opere dell’ingegno, di brevetti industriali e di processi, formule e informazioni relative a esperienze acquisite in campo industriale, commerciale o scientifico."},
        {"M", "Prestazioni di lavoro autonomo non esercitate abitualmente, obblighi di fare, di non fare o permettere."},
        {"N", "Indennità di trasferta, rimborso forfetario di spese, premi e compensi erogati: .. nell’esercizio diretto di attività sportive dilettantistiche"},
        {"O", "Prestazioni di lavoro autonomo non esercitate abitualmente, obblighi di fare, di non fare o permettere, per le quali non sussiste l’obbligo di iscrizione alla gestione separata (Circ. Inps 104/2001)."},
        {"P", "Compensi corrisposti a soggetti non residenti privi di stabile organizzazione per l’uso o la concessione in uso di attrezzature industriali, commerciali o scientifiche che si trovano nel territorio dello"},
        {"Q", "Provvigioni corrisposte ad agente o rappresentante di commercio monomandatario."},
        {"R", "Provvigioni corrisposte ad agente o rappresentante di commercio plurimandatario."},
        {"S", "Provvigioni corrisposte a commissionario."},
        {"T", "Provvigioni corrisposte a mediatore."},
        {"U", "Provvigioni corrisposte a procacciatore di affari."},
        {"V", "Provvigioni corrisposte a incaricato per le vendite a domicilio e provvigioni corrisposte a incaricato per la vendita porta a porta e per la vendita ambulante di giornali quotidiani e periodici (L. 25.02.1987, n. 67)."},
        {"W", "Corrispettivi erogati nel 2013 per prestazioni relative a contratti d’appalto cui si sono resi applicabili le disposizioni contenute nell’art. 25-ter D.P.R. 600/1973."},
        {"X", "Canoni corrisposti nel 2004 da società o enti residenti, ovvero da stabili organizzazioni di società estere di cui all’art. 26-quater, c. 1, lett. a) e b) D.P.R. 600/1973, a società o stabili organizzazioni di società, situate in altro Stato membro dell’Unione Europea in presenza dei relativi requisiti richiesti, per i quali è stato effettuato nel 2006 il rimborso della ritenuta ai sensi dell’art. 4 D. Lgs. 143/2005."},
        {"Y", "Canoni corrisposti dal 1.01.2005 al 26.07.2005 da soggetti di cui al punto precedente."},
        {"Z", "Titolo diverso dai precedenti."},
    }},
    {"colTipoScontoMaggiorazione", {
        {"SC", "Sconto"},
        {"MG", "Maggiorazione"},
    }},
    {"colTipoResa", {
        {"EXW", "Franco Fabbrica"},
        {"FCA", "Free Carrier - Franco Vettore (luogo convenuto)"},
        {"FAS", "Free Alongside Ship - Franco  Lungo  Bordo  (porto  di imbarco  convenuto)"},
        {"FOB", "Free On Board  - Franco  a Bordo  (porto  di imbarco  convenuto)"},
        {"CFR", "Cost and Freight - Costa  e Nolo  (porto  di destinazione  convenuto)"},
        {"CIF", "Cost, Insurance and Freight  - Costa,  Assicurazione  e Nolo (porto  di destinazione  convenuto)"},
        {"CPT", "Carriage Paid To - Trasporto  pagato  fino a (luogo di destinazione  convenuto)"},
        {"CIP", "Carriage and lnsurance Paid To - Trasporto   e Assicurazione  pagati fino a (luogo di destinazione  convenuto)"},
        {"DAF", "Delivered  At  Frontier  - Reso Frontiera   (luogo convenuto)"},
        {"DES", "Delivered Ex  Ship - Reso Ex  Ship (porto  di destinazione convenuto)"},
        {"DEQ", "Delivered Ex Quay - Reso Banchina  (porto  di destinazione  convenuto)"},
        {"DDU", "Delivered Duty Unpaid  - Reso Non  Sdoganato  (luogo di destinazione  convenuto)"},
        {"DDP", "Delivered Duty Paid - Reso Sdoganato  (luogo di destinazione  convenuto)"},
    }},
    };
    return liste;
}

// The literals above contain accented letters and typographic apostrophes, as in "più soci", so
// they have to be decoded as UTF-8; a Latin-1 conversion would turn each such letter into several
// wrong ones.
QString utf8(const char* s) { return QString::fromUtf8(s); }

// One field of the stream: up to a comma or a line end; a field that begins
// with a double quote runs to the next one and may hold commas.
class LettoreCampi {
public:
    // Takes the whole decoded text at once; the reader then only moves a position through it.
    explicit LettoreCampi(QString testo) : m_testo(std::move(testo)) {}

    // True once the text is used up. A comma at the very end has already been consumed with the
    // field before it, so no further empty field follows it.
    bool fine() const { return m_pos >= m_testo.size(); }

    // Returns the next field and leaves the position at the start of the one after. Each call made
    // before fine() is true moves forward by at least one character, which is what lets the loop
    // in leggiListaCsv end. A call at the end of the text returns an empty string.
    QString campo() {
        // Has to come before the test for a quote, so that a quoted field is still recognised when
        // spaces follow the comma, as in: IT, "Italia".
        saltaBlank();
        QString valore;
        if (m_pos < m_testo.size() && m_testo[m_pos] == QLatin1Char('"')) {
            // For the text "Corea, Sud",KR the opening quote is at 0 and the closing one at 11, so
            // the value is the 10 characters from position 1 and reading goes on at 12, the comma.
            // The comma inside the quotes does not split the field, nor would a line end there.
            const qsizetype chiusa = m_testo.indexOf(QLatin1Char('"'), m_pos + 1);
            // With no closing quote the value runs to the end of the text, and the position is set
            // there too, so this becomes the last field.
            const qsizetype fineValore = chiusa < 0 ? m_testo.size() : chiusa;
            valore = m_testo.mid(m_pos + 1, fineValore - m_pos - 1);
            m_pos = chiusa < 0 ? m_testo.size() : chiusa + 1;
            // Whatever follows the closing quote up to the separator is dropped.
            while (m_pos < m_testo.size() && !separatore(m_testo[m_pos]))
                ++m_pos;
        } else {
            // In an unquoted field a double quote further in is ordinary text. Blanks before the
            // separator stay in the value; leggiListaCsv trims them. If a separator comes at once,
            // the length is 0 and the field is empty.
            const qsizetype inizio = m_pos;
            while (m_pos < m_testo.size() && !separatore(m_testo[m_pos]))
                ++m_pos;
            valore = m_testo.mid(inizio, m_pos - inizio);
        }
        // Both branches stop on the separator or at the end of the text, never past it, so a
        // single step here serves quoted and plain fields alike.
        consumaSeparatore();
        return valore;
    }

private:
    // Commas and line ends both close a field, and the caller is not told which one did. Records
    // are therefore formed by counting fields, not by lines.
    static bool separatore(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
    // Skips spaces only. Line ends must stay, since they are separators and may close an empty
    // field.
    void saltaBlank() {
        while (m_pos < m_testo.size() && m_testo[m_pos] == QLatin1Char(' '))
            ++m_pos;
    }
    // A comma and a line end are treated differently: one comma is taken at a time, so a,,b yields
    // an empty middle field, while a whole run of CR and LF is taken together.
    void consumaSeparatore() {
        if (m_pos >= m_testo.size())
            return;
        if (m_testo[m_pos] == QLatin1Char(',')) {
            // Stopping after the comma, even when a line end follows, keeps the pairs aligned: in
            // "AG,", line end, "AL,x" the second field of the first record is read as empty and AL
            // still starts the next record.
            ++m_pos;
            return;
        }
        // A line end (CR, LF or CR LF) ends the field; blank lines give no field.
        while (m_pos < m_testo.size() && (m_testo[m_pos] == QLatin1Char('\r') || m_testo[m_pos] == QLatin1Char('\n')))
            ++m_pos;
    }

    QString m_testo;
    // Index of the next unread character. It only grows, and the end of the text is its upper
    // limit.
    qsizetype m_pos = 0;
};

// Bounds what a list file may bring in.
constexpr qint64 kMaxFileLista = 4 * 1024 * 1024;

// Fills a list from a file that may be absent. The pointer must already hold a collection, since
// it is dereferenced here without a test. Both ways of failing are absorbed: the false result for
// a file that does not open is ignored, and a std::exception during reading ends the reading but
// not the load.
void leggiOpzionale(const QString& path, std::shared_ptr<StringEnumCollection>& lista, bool keyFirst) {
    try {
        leggiListaCsv(path, *lista, keyFirst);
    } catch (const std::exception&) {
        // The list files are optional: what was read stays, nothing is reported.
    }
}

} // namespace

// Pairs each list name with the address of its global pointer, not with the collection it points
// to at the moment. That is why this table can be built once and stay valid while CaricaTabelleFE
// keeps replacing the collections. A new list needs its global, an entry here and, if its content
// is compiled in, an entry of the same name in listeFisse().
const std::vector<ListaFE>& listeFE() {
    static const std::vector<ListaFE> liste = {
        {"colTipoDocumento", &colTipoDocumento},
        {"colNatura", &colNatura},
        {"colEsigibilitaIVA", &colEsigibilitaIVA},
        {"colSocioUnico", &colSocioUnico},
        {"colStatoLiquidazione", &colStatoLiquidazione},
        {"colRegimeFiscale", &colRegimeFiscale},
        {"colTipoRitenuta", &colTipoRitenuta},
        {"colTipoCassa", &colTipoCassa},
        {"colCodiceTipo", &colCodiceTipo},
        {"colTipoCessionePrestazione", &colTipoCessionePrestazione},
        {"colCondizioniPagamento", &colCondizioniPagamento},
        {"colModalitaPagamento", &colModalitaPagamento},
        {"colCausalePagamento", &colCausalePagamento},
        {"colTipoScontoMaggiorazione", &colTipoScontoMaggiorazione},
        {"colTipoResa", &colTipoResa},
        {"colPaesi", &colPaesi},
        {"colProvince", &colProvince},
    };
    return liste;
}

// Adds to what the list already holds and does not clear it. Since the reader pairs fields without
// regard to lines, the file must have two fields on each line: a third one would become the first
// field of the next record and shift the pairs after it.
bool leggiListaCsv(const QString& path, StringEnumCollection& lista, bool keyFirst) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most the first 4,194,304 bytes are read; what lies beyond is ignored. Windows-1252 uses
    // one byte for each character, so the cut cannot split one.
    LettoreCampi lettore(fromCp1252(file.read(kMaxFileLista)));
    while (!lettore.fine()) {
        const QString primo = services::trimBlanks(lettore.campo());
        // The text may end after the first field of a pair. The second then counts as empty: with
        // keyFirst the record is kept without a description, otherwise it has no code and is
        // skipped.
        const QString secondo = lettore.fine() ? QString() : services::trimBlanks(lettore.campo());
        // With keyFirst false, Italia,IT gives the code IT and the description Italia; with
        // keyFirst true, AG,Agrigento gives the code AG. Only references are chosen here, so both
        // strings have to stay alive until the end of the loop body.
        const QString& key = keyFirst ? primo : secondo;
        const QString& description = keyFirst ? secondo : primo;
        // A record without a code cannot be looked up; a repeated code keeps
        // the first entry.
        if (key.isEmpty() || [&] {
                // Presence is tested by asking for the item: a normal return means the code is
                // taken, a RuntimeError is read as not found. The empty code is ruled out before
                // this, so it is never looked up. Exceptions of other types leave the function,
                // with the records added so far still in the list.
                try {
                    lista.Item(key);
                    return true;
                } catch (const RuntimeError&) {
                    return false;
                }
            }())
            continue;
        // The description comes first and the code second, the reverse of the order in Voce.
        // Swapped arguments would still compile, as both are strings.
        lista.Add(description, key);
    }
    // Tells only that the file was opened; an empty file, or one whose records were all skipped,
    // gives true as well.
    return true;
}

// May be called again at any time to reload. Entries that were added to the former collections by
// other means are not carried over.
void CaricaTabelleFE() {
    // Replaces all the collections before any is filled. Writing through l.lista changes the
    // global itself; the former collection is freed here unless someone else still holds a pointer
    // to it.
    for (const ListaFE& l : listeFE())
        *l.lista = std::make_shared<StringEnumCollection>();
    for (const Fissa& f : listeFisse()) {
        for (const ListaFE& l : listeFE()) {
            // qstrcmp returns 0 for equal names. The lists are few and short, so a plain search
            // through all pairs is enough, and the two tables need not be in the same order.
            if (qstrcmp(l.nome, f.nome) != 0)
                continue;
            for (const Voce& v : f.voci)
                (*l.lista)->Add(utf8(v.description), utf8(v.key));
        }
    }
    // The file name is simply appended, so gDataPath has to end with a path separator. The two
    // files differ in layout: paesi.csv has the description first, province.csv the code first,
    // hence the opposite flags.
    leggiOpzionale(gDataPath + QStringLiteral("paesi.csv"), colPaesi, false);
    leggiOpzionale(gDataPath + QStringLiteral("province.csv"), colProvince, true);
}

// Touches only the disk; the lists in memory change at the next CaricaTabelleFE. A false result
// covers both the case where nothing was missing and the case where a copy did not succeed.
bool InstallaTabelleFE(const QString& dataPath) {
    bool copiato = false;
    for (const char* nome : {"paesi.csv", "province.csv"}) {
        // QDir::filePath puts in a separator where one is needed, so dataPath may come with or
        // without a final one.
        const QString destinazione = QDir(dataPath).filePath(QString::fromLatin1(nome));
        // Tested for each file separately, so a country file edited by the user survives even when
        // the province file has to be supplied.
        if (QFileInfo::exists(destinazione))
            continue;
        // The source is a path in the Qt resource system, so the shipped files travel inside the
        // program and need no installation folder.
        if (copyWholeFile(QStringLiteral(":/einvoice/data/") + QString::fromLatin1(nome), destinazione,
                          FileAccess::Private)) {
            // Gives the owner both read and write access, so that the installed copy can be edited
            // later, and sets no rights for group or others.
            QFile::setPermissions(destinazione, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            copiato = true;
        }
    }
    return copiato;
}

} // namespace bn::fe

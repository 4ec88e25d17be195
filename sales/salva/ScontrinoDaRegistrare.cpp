// The note of a receipt closed on the register and not yet stored.
#include "sales/salva/ScontrinoDaRegistrare.h"

#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "base/VbFormat.h"

#include <QFile>
#include <QSaveFile>

namespace bn {

QString fileScontrinoDaRegistrare() {
    return gDataPath + QStringLiteral("scontrinodaregistrare%1.txt").arg(gNumeroRDC);
}

bool ScriviScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato) {
    QStringList righe;
    righe << Traduci(QStringLiteral("Scontrino non registrato")) + QStringLiteral(": ") +
                 Format(stato.adesso, QStringLiteral("dd/mm/yyyy hh.nn.ss"));
    righe << Traduci(QStringLiteral("Registratore")) + QStringLiteral(" ") + QString::number(gNumeroRDC) +
                 QStringLiteral(", ") + Traduci(QStringLiteral("documento")) + QStringLiteral(" ") + stato.tipoDoc +
                 QStringLiteral(" ") + QString::number(stato.numeroDoc);
    if (gNumeroUltimoScontrino > 0)
        righe << Traduci(QStringLiteral("Scontrino")) + QStringLiteral(" ") + QString::number(gNumeroUltimoScontrino) +
                     QStringLiteral(", ") + Traduci(QStringLiteral("chiusura")) + QStringLiteral(" ") +
                     QString::number(gNumeroChiusura) +
                     (gMatricolaRDC.isEmpty() ? QString() : QStringLiteral(", ") + gMatricolaRDC);
    for (const RigaVendita& r : vendita.righe()) {
        if (r.tipo == TipoRiga::Commento) continue;
        righe << QStringLiteral("%1 %2 x %3 = %4")
                     .arg(r.codice, r.desBreve, CStr(r.quantita), Format(r.totale, gFormatoValuta));
    }
    righe << Traduci(QStringLiteral("Totale")) + QStringLiteral(" ") + Format(vendita.totale(), gFormatoValuta);

    QSaveFile file(fileScontrinoDaRegistrare());
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write((righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // The commit flushes the file to the disk before it takes the name.
    return file.commit();
}

void RimuoviScontrinoDaRegistrare() { QFile::remove(fileScontrinoDaRegistrare()); }

QString LeggiScontrinoDaRegistrare() {
    QFile file(fileScontrinoDaRegistrare());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(64 * 1024)).trimmed();
}

void AvvisaScontrinoDaRegistrare() {
    const QString testo = LeggiScontrinoDaRegistrare();
    if (testo.isEmpty()) return;
    if (gMsg)
        gMsg->MsgBox(Traduci(QStringLiteral("Attenzione: uno scontrino emesso dal registratore non risulta "
                                            "registrato nell'archivio. Registrarlo a mano:")) +
                         QStringLiteral("\n\n") + testo,
                     8);
    QFile log(gDataPath + QStringLiteral("scontrininonregistrati.txt"));
    if (log.open(QIODevice::Append)) {
        log.write((testo + QStringLiteral("\r\n\r\n")).toUtf8());
        log.close();
        RimuoviScontrinoDaRegistrare();
    }
}

} // namespace bn

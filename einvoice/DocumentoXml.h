#pragma once

#include "einvoice/ModelloFE.h"

#include <QString>

namespace bn::fe {

// The document text as it is built: one line at a time, each a number of
// blanks, the text and CR LF, plus the place marker that names the section
// being written (the end of the writer's error message).
class TestoXml {
public:
    TestoXml() { m_testo.reserve(16 * 1024); }

    void linea(int profondita, QLatin1String testo);
    void apri(int profondita, QLatin1String tag);
    void chiudi(int profondita, QLatin1String tag);
    // A value line; the value already has its form (raw, clean, number ...).
    void valore(int profondita, QLatin1String tag, const QString& valore);

    void segna(QLatin1String marcatore) { m_segnaposto = marcatore; }
    const QString& segnaposto() const { return m_segnaposto; }
    const QString& testo() const { return m_testo; }
    QString& testo() { return m_testo; }

private:
    void rientro(int profondita);

    QString m_testo;
    QString m_segnaposto;
};

// The whole document: declaration, root element, the six blocks in order and
// the closing lines. Reading through a null part of the model raises error 91
// with the place marker left where it happened.
void costruisciDocumento(TestoXml& out, const FatturaElettronicaHeader& header, const FatturaElettronicaBody& body);

// The blocks, each appending its lines and setting its place markers.
void scriviTrasmissioneCedente(TestoXml& out, const FatturaElettronicaHeader& header);
void scriviCessionario(TestoXml& out, const FatturaElettronicaHeader& header);
void scriviDatiGeneraliDocumento(TestoXml& out, const FatturaElettronicaBody& body);
void scriviRiferimenti(TestoXml& out, const FatturaElettronicaBody& body);
void scriviTrasporto(TestoXml& out, const FatturaElettronicaBody& body);
void scriviBeniServiziPagamenti(TestoXml& out, const FatturaElettronicaBody& body);

} // namespace bn::fe

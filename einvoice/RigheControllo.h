#pragma once

#include "einvoice/ControlloFE.h"
#include "einvoice/TabelleFE.h"
#include "base/RuntimeError.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

namespace bn::fe::righe {

// A part of the model that must be there to be read: a null one is the
// run-time's "object not set".
template <typename T> T& rif(const std::shared_ptr<T>& p) {
    if (!p)
        throw RuntimeError::standard(err::ObjectNotSet);
    return *p;
}

// The kind of a row: one of the global code lists (taken when the row runs,
// since every set-up builds new ones) or a text.
struct Tipo {
    std::shared_ptr<StringEnumCollection>* lista = nullptr;
    const char* testo = nullptr;
    TipoFE valore() const {
        if (lista)
            return *lista;
        return QString::fromLatin1(testo);
    }
};
inline Tipo lista(std::shared_ptr<StringEnumCollection>& l) { return Tipo{&l, nullptr}; }
inline const Tipo A{nullptr, "A"}, N{nullptr, "N"}, D{nullptr, "D"}, SI{nullptr, "SI"};

// One row of a section's table over an object of type T: a new path prefix,
// a field check (optionally of a date text rewritten "." -> ":" first), or a
// rule with its own message.
template <typename T> struct Riga {
    enum Genere { Prefisso, Campo, Data, Regola } genere;
    const char* testo; // the prefix, or the element name
    ValoreFE (*valore)(T&) = nullptr;
    QString& (*data)(T&) = nullptr;
    bool richiesto = false;
    int32_t min = 0, max = 0;
    Tipo tipo{};
    bool (*regola)(T&) = nullptr;
    const char* messaggio = nullptr;
    bool conPrefisso = true;
    bool segnaFlag = true;
};

template <typename T> struct R {
    static Riga<T> p(const char* prefisso) { return Riga<T>{Riga<T>::Prefisso, prefisso}; }
    static Riga<T> c(const char* campo, ValoreFE (*v)(T&), bool req, int32_t mn, int32_t mx, Tipo k) {
        Riga<T> r{Riga<T>::Campo, campo, v};
        r.richiesto = req, r.min = mn, r.max = mx, r.tipo = k;
        return r;
    }
    static Riga<T> d(const char* campo, QString& (*t)(T&), bool req, int32_t mn, int32_t mx, Tipo k) {
        Riga<T> r{Riga<T>::Data, campo, nullptr, t};
        r.richiesto = req, r.min = mn, r.max = mx, r.tipo = k;
        return r;
    }
    // A rule; conPrefisso false reports the bare element name; segnaFlag
    // false leaves the result to the end of the run.
    static Riga<T> r(const char* campo, bool (*cond)(T&), const char* msg, bool conPrefisso = true,
                     bool segnaFlag = true) {
        Riga<T> r{Riga<T>::Regola, campo};
        r.regola = cond, r.messaggio = msg, r.conPrefisso = conPrefisso, r.segnaFlag = segnaFlag;
        return r;
    }
};

// Runs the rows in order on one object.
template <typename T> void esegui(ControlloFE& c, const std::vector<Riga<T>>& tabella, T& o) {
    for (const Riga<T>& r : tabella) {
        switch (r.genere) {
        case Riga<T>::Prefisso:
            c.setPrefisso(QString::fromUtf8(r.testo));
            break;
        case Riga<T>::Campo:
            if (!c.CheckValue(c.prefisso() + QLatin1String(r.testo), r.valore(o), r.richiesto, r.min, r.max,
                              r.tipo.valore()))
                c.segnala();
            break;
        case Riga<T>::Data: {
            QString& testo = r.data(o);
            testo.replace(QLatin1Char('.'), QLatin1Char(':'));
            if (!c.CheckValue(c.prefisso() + QLatin1String(r.testo), testo, r.richiesto, r.min, r.max,
                              r.tipo.valore()))
                c.segnala();
            break;
        }
        case Riga<T>::Regola:
            if (r.regola(o)) {
                const QString campo = QString::fromUtf8(r.testo);
                c.aggiungi(r.conPrefisso ? c.prefisso() + campo : campo, QString::fromUtf8(r.messaggio));
                if (r.segnaFlag)
                    c.segnala();
            }
            break;
        }
    }
}

// The messages that the field checks and the exchange system's checks share.
inline const QString kVuoto = QStringLiteral("Il campo non può essere vuoto");
inline const QString kNonValido = QStringLiteral("Valore non valido");
inline const QString kLunghezza = QStringLiteral("lunghezza campo errata");

// The three rules that tie a name together, the same for seller, buyer and
// carrier.
bool mancaNome(const AnagraficaType& a);
bool nomeEDenominazione(const AnagraficaType& a);
bool soloCognomeONome(const AnagraficaType& a);
inline const char* const kMancaNome = "Se manca Denominazione devono essere presenti Cognome e Nome";
inline const char* const kNomeEDenominazione = "Se presente Denominazione non devono essere presenti Cognome e Nome";
inline const char* const kSoloCognomeONome = "Se presente Cognome vìdeve essere presente Nome e viceversa";

} // namespace bn::fe::righe

MOD, 0, 0
PAPERSIZE, A4
FONT, Arial, 10
-TESTA
FONT, Arial, 16
TESTO, 15, 15, Bottega Rossi s.n.c., 0, 1
FONT, Arial, 9
TESTO, 15, 23, Via Roma 12 - 40100 Bologna
TESTO, 15, 27, P.IVA 01234567890
FINCA, 110, 12, 195, 40, 1, 0, 0
CAMPO, 113, 15, Cliente, 0, 1
CAMPO, 113, 21, Indirizzo
CAMPO, 113, 26, Citta
FONT, Arial, 12
TESTO, 15, 45, FATTURA N., 0, 1
CAMPO, 48, 45, Numero, 0, 1
CAMPO, 120, 45, Data
TESTO, 172, 45, pag.
CAMPO, 195, 45, #PAGE, 1
FONT, Arial, 9
FINCA, 15, 52, 195, 52, 1, 0, 0
TESTO, 15, 54, Descrizione, 0, 1
TESTO, 120, 54, Q.tà, 1, 1
TESTO, 145, 54, Prezzo, 1, 1
TESTO, 165, 54, Sconto, 1, 1
TESTO, 195, 54, Totale, 1, 1
FINCA, 15, 59, 195, 59, 1, 0, 0
-CORPO
RIGHE, 62, 250, 5
FIELD, 15, 0, 95, 0, DESCRIZIONE
CAMPO, 120, 0, QUANTITA, 1
CAMPO, 145, 0, PREZZO, 1
CAMPO, 165, 0, SCONTO, 1
CAMPO, 195, 0, TOTALE, 1, 0, 0, Imponibile, 1
-PIEDE
FINCA, 15, 255, 195, 255, 1, 0, 0
TESTO, 150, 258, Riporto €, 1
CAMPO, 195, 258, Riporto, 1
TESTO, 15, 285, segue ...
-PIEDEULTIMAPAGINA
FINCA, 15, 255, 195, 285, 1, 0, 0
TESTO, 20, 258, Imponibile €
CAMPO, 80, 258, Imponibile, 1
TESTO, 20, 265, IVA 22%
CAMPO, 80, 265, Iva, 1
FONT, Arial, 12
TESTO, 110, 262, TOTALE FATTURA €, 0, 1
CAMPO, 190, 262, TotaleFattura, 1, 1
FONT, Arial, 8
FIELD, 20, 272, 190, 283, Note

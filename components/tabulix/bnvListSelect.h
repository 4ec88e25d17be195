#pragma once

#include <QIcon>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace bn::tabulix {

// A pick-list of one table's rows by description that returns the chosen
// row's key. Each object keeps its own settings; its colours are the
// library's, shared with bnvTblMngNL.
class bnvListSelect {
public:
    QString DialogTitle;
    QVariant SelectedValue;
    QString DescriptionFieldName;
    QString KeyFieldName;
    QString TableFilter;
    QString TableName;
    QString DBPassword;
    QString DBUser;
    QString ConnectionString;
    QIcon FormIcon;
    int32_t HelpContextID = 0;

    // Shows the list (positions in twips; a negative one centres the dialog
    // that way) and returns the key picked, or a null when nothing was picked
    // or the list could not be read (which it reports).
    QVariant ShowList(float Left = -1, float Top = -1, bool Modale = false);

    int32_t ButtonsColor() const;
    void setButtonsColor(int32_t c);
    int32_t CancelButtonColor() const;
    void setCancelButtonColor(int32_t c);
    int32_t DelButtonColor() const;
    void setDelButtonColor(int32_t c);
    int32_t NewButtonColor() const;
    void setNewButtonColor(int32_t c);
    int32_t OKButtonColor() const;
    void setOKButtonColor(int32_t c);
    int32_t SearchButtonColor() const;
    void setSearchButtonColor(int32_t c);
    int32_t TextBackColor() const;
    void setTextBackColor(int32_t c);
    int32_t TextForeColor() const;
    void setTextForeColor(int32_t c);
    int32_t TextOnWindowColor() const;
    void setTextOnWindowColor(int32_t c);
    int32_t WindowColor() const;
    void setWindowColor(int32_t c);
    int32_t WindowEvidColor() const;
    void setWindowEvidColor(int32_t c);

    // The statement the list reads.
    QString istruzione() const;
};

} // namespace bn::tabulix

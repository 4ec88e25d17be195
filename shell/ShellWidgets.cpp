/*
 * Gives the shell's windows common ways to build a font, apply a button's design and show a
 * notice.
 */
#include "shell/ShellWidgets.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "base/SystemMessageBox.h"
#include "widgets/stMultiButton.h"

namespace bn {

QFont shellFont(const QString& family, double pointSize, bool bold) {
    QFont font(family);
    // The floating-point setter keeps fractional sizes such as 8.25; the size must be above 0.
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void impostaBottone(stMultiButton& button, int32_t buttonType, int32_t colorScheme, const QFont& font,
                    int32_t backColor, int32_t foreColor, bool focusRect) {
    button.setFont(font);
    button.setButtonType(buttonType);
    button.setColorScheme(colorScheme);
    button.setShowFocusRect(focusRect);
    button.setBackColor(backColor);
    button.setForeColor(foreColor);
}

void avviso(const QString& text, const QString& title) {
    // gMsg is tested at each call, so notices switch to the message-box object as soon as it is
    // set.
    if (gMsg)
        gMsg->MsgBox(text, 0, title);
    else
        MsgBoxSistema(text, mb::OKOnly, title);
}

} // namespace bn

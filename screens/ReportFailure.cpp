/*
 * Hides the indicator before the box goes up; Forget returns at once, so the caller can rethrow.
 */
#include "screens/ReportFailure.h"

#include "screens/FailureText.h"
#include "uikit/LoadingIndicator.h"
#include "uikit/MessageBox.h"

namespace frogjump::screens {

void ReportFailure(const std::exception& error) {
    uikit::LoadingIndicator::Hide();
    uikit::MessageBox::Show(FailureText(error), "", uikit::MessageBoxButton::Ok).Forget();
}

}  // namespace frogjump::screens

#include "screens/ReportFailure.h"

#include "uikit/LoadingIndicator.h"
#include "uikit/MessageBox.h"

namespace frogjump::screens {

void ReportFailure(const std::exception& error) {
    uikit::LoadingIndicator::Hide();
    uikit::MessageBox::Show(error.what(), "", uikit::MessageBoxButton::Ok).Forget();
}

}  // namespace frogjump::screens

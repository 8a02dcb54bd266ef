#pragma once

#include "data_providers/base_media_data_provider.h"

namespace telvana
{

// The desktop media transfer provider: adds the employee's download into the
// manual-download folder and the cancellation of a download.
class DesktopMediaDataProvider : public BaseMediaDataProvider
{
    Q_OBJECT
public:
    using BaseMediaDataProvider::BaseMediaDataProvider;

    QCoro::Task<> downloadOnRequest(QString dialogId, MessengerDialogMedia media) override;
    QCoro::Task<> cancelDownload(MessengerDialogMedia media, QString dialogId) override;
};

} // namespace telvana

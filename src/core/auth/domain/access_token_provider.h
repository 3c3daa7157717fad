#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>

// Gives a product-API client the account's access token, sent as a "Bearer"
// token. After an HTTP 401 the client asks once more with forceRefresh.
// Fails with AuthApiException; status 401 means the streamer must sign in
// again, any other failure is transient.
using AccessTokenProvider = std::function<QCoro::Task<QString>(bool forceRefresh)>;

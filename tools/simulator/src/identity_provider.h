#pragma once

#include "simulator.h"

namespace telvana::simulator
{

// The identity provider of the local profile. Its authorisation page
// (GET /o/oauth2/v2/auth) lists the demo employees; each entry is a link of
// the "orvanta-oauth" scheme carrying a fresh one-time code and the request's
// "state", as the real provider's redirect would hand it to the application.
void registerIdentityProvider(Simulator &simulator);

// Whether a JSON-RPC call signs in through the identity provider.
bool isIdentityProviderCall(const RpcCall &call);
// The employee of an identity-provider call, or an authorisation error: the
// first call brings the returned code and the digest of the request's nonce
// (the code is taken once); the later ones bring the account's user id and
// the digest of the employee's identity-provider id.
const Json &identityProviderEmployee(const RpcCall &call);
// The identity-provider id of an employee ("userSocialNetworkId").
QString identityProviderId(const Json &employee);

} // namespace telvana::simulator

// The widgets of the client.

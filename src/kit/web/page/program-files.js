// Fetches the program's code and data (quillmoss.wasm and quillmoss.data) for the page (page.js)
// and for the browser tests' page, counting what comes over the wire. The build stores each also
// compressed (gzip -9 -n, as NAME.gzip), which a browser that inflates gzip itself
// (DecompressionStream) asks for instead, so that the site is small on any static host, one that
// compresses what it sends or not; a browser without it takes the files as they lie.
'use strict';
window.quillmossProgramFiles = (function () {
  const kCompressed = '.gzip';
  const kInflates = typeof DecompressionStream === 'function';

  // gzip's first two bytes. A host or a proxy that sent the compressed file with its own
  // Content-Encoding has had it inflated by the browser already: taken as it came.
  function compressed(bytes) {
    return bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;
  }

  function inflate(bytes) {
    const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(inflated).arrayBuffer();
  }

  // The whole body of `response`, `counted.got` going up by each part as it comes.
  function read(response, counted, progress) {
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function (body) {
        counted.got = body.byteLength;
        progress();
        return new Uint8Array(body);
      });
    }
    const reader = response.body.getReader();
    const parts = [];
    function next() {
      return reader.read().then(function (part) {
        if (part.done) {
          const whole = new Uint8Array(counted.got);
          let at = 0;
          parts.forEach(function (bytes) {
            whole.set(bytes, at);
            at += bytes.length;
          });
          return whole;
        }
        parts.push(part.value);
        counted.got += part.value.length;
        progress();
        return next();
      });
    }
    return next();
  }

  return {
    // The name this browser fetches for one of the program's files.
    nameOf: function (file) {
      return kInflates ? file + kCompressed : file;
    },
    // Resolves to the file as the build made it (an ArrayBuffer). `counted` holds the bytes come
    // so far (got) and how many the host says it sends (total, 0 when it does not say, or says
    // them of another encoding than the body read); `progress` is called as they change. A host's
    // refusal rejects with an Error whose status is the answer's.
    fetch: function (file, counted, progress) {
      return fetch(this.nameOf(file))
        .then(function (response) {
          if (!response.ok) {
            const refused = new Error(String(response.status));
            refused.status = response.status;
            throw refused;
          }
          const length = Number(response.headers.get('Content-Length'));
          if (!response.headers.get('Content-Encoding') && length > 0) counted.total = length;
          progress();
          return read(response, counted, progress);
        })
        .then(function (bytes) {
          if (kInflates && compressed(bytes)) return inflate(bytes);
          return bytes.buffer;
        });
    },
  };
})();

// Writes anki-apkg-export-3.apkg with the npm package anki-apkg-export 4.0.3 (MIT):
// a package made by another program than ours, read back by tst_anki. Run once, in a
// scratch folder outside the repository:
//   npm install anki-apkg-export@4.0.3 && node make_anki_apkg_export.js OUT.apkg
const fs = require('fs');
const AnkiExport = require('anki-apkg-export').default;

const out = process.argv[2] || 'anki-apkg-export-3.apkg';
const apkg = new AnkiExport('Lexaro fixture');
apkg.addCard('cat', 'кошка');
apkg.addCard('<b>dog</b>', 'собака<br>пёс');
apkg.addCard('sun', 'солнце');
apkg.save().then((zip) => {
  fs.writeFileSync(out, zip, 'binary');
  console.log(`wrote ${out}`);
}).catch((err) => {
  console.error(err);
  process.exit(1);
});

// The path data of the outline icons that the page script draws (its icon table), written
// once for every test that checks a drawn icon.
module.exports = {
  gear: 'M10 2h4l.7 2.7 2 .9 2.5-1.1 2.1 3.6-2 2v3.8l2 2-2.1 3.6-2.5-1.1-2 .9L14 22h-4l-.7-2.7-2-.9-2.5 1.1-2.1-3.6 2-2v-3.8l-2-2 2.1-3.6 2.5 1.1 2-.9ZM15.5 12a3.5 3.5 0 1 1-7 0 3.5 3.5 0 1 1 7 0',
  full: 'M3 9V3H9M15 3H21V9M21 15V21H15M9 21H3V15',
  star: 'M12 2l3.1 6.5 7.1 1-5.2 5 1.3 7-6.3-3.4-6.3 3.4 1.3-7-5.2-5 7.1-1Z',
  arrow: 'M8 6l6 6-6 6',
  close: 'M5 5l14 14M19 5L5 19',
};
